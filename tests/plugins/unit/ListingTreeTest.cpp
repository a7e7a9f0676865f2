// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/PRTreeObject.h"
#include "plugins/preview/PRTreeRecord.h"

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::plugin::preview;

namespace {

// Makes an item whose type and date are fixed, so that the cases differ just in what shapes the
// tree: the name and its separator.
reader::PackrillArchiveItem item(
    const std::string &name, std::uint16_t separator = ':', std::uint32_t size = 10)
{
    reader::PackrillArchiveItem i;
    i.fileName = name;
    i.file_sys_info = separator;
    i.fileType = "TXT";
    i.modificationDateTime = "05 Mar 1988";
    i.totalSize = size;
    return i;
}

// Takes the items the way the preview does, item to record to node in the archive's order, then
// hands the nodes over to buildMultipleRoots, which returns the top level.
std::vector<std::unique_ptr<PRTreeObject>> tree(
    const std::vector<reader::PackrillArchiveItem> &items)
{
    std::vector<std::unique_ptr<PRTreeObject>> nodes;
    for (const auto &i : items)
        nodes.push_back(
            std::make_unique<PRTreeObject>(PRTreeRecord::initWithPackrillArchiveItem(i)));
    return PRTree::buildMultipleRoots(std::move(nodes));
}

// "name" for a file, "name/ [children]" for a folder.
std::string shape(const PRTreeObject &node)
{
    if (node.isLeaf())
        return node.fileName();
    std::string out = node.fileName() + "/[";
    // Children are written in the order the node holds them, so comparing shapes checks the
    // sorting as well as the nesting.
    for (std::size_t i = 0; i < node.countOfChildren(); ++i)
        out += (i ? " " : "") + shape(*node.child(i));
    return out + "]";
}

// The top level has no node of its own, so its nodes are joined here like siblings; an empty tree
// gives "".
std::string shape(const std::vector<std::unique_ptr<PRTreeObject>> &top)
{
    std::string out;
    for (std::size_t i = 0; i < top.size(); ++i)
        out += (i ? " " : "") + shape(*top[i]);
    return out;
}

struct TreeCase {
    const char *name;
    std::vector<reader::PackrillArchiveItem> items;
    std::string shape;
};

class ListingTree : public testing::TestWithParam<TreeCase> { };

TEST_P(ListingTree, HangsItemsUnderFoldersFromTheirPaths)
{
    EXPECT_EQ(shape(tree(GetParam().items)), GetParam().shape);
}

// In the case about equal names, the folder "A" comes before "a" because A:c precedes a:C in the
// archive, and "b" stays before "B" likewise. Inside "A" the items c, B/ and a are sorted without
// regard to case into a, B/, c. A "/" that is not the separator is shown as ":".
INSTANTIATE_TEST_SUITE_P(PlugIns, ListingTree,
    testing::Values(TreeCase { "one folder", { item("SYSTEM:FINDER"), item("SYSTEM:START") },
                        "SYSTEM/[FINDER START]" },
        TreeCase { "sorted whatever the order", { item("B"), item("a"), item("C") }, "a B C" },
        TreeCase {
            "case makes two folders", { item("Docs:x"), item("DOCS:y") }, "Docs/[x] DOCS/[y]" },
        TreeCase { "slash separator", { item("A/B/C", '/'), item("A/D", '/') }, "A/[B/[C] D]" },
        TreeCase { "backslash separator", { item("A\\B", '\\') }, "A/[B]" },
        // An unknown separator makes the whole name one component; a "/" in a name is no folder.
        TreeCase { "unknown separator", { item("FV:Belief.shk", '?'), item("a/b|c", '|') },
            "a:b|c FV:Belief.shk" },
        TreeCase {
            "slash inside a component", { item("Teach / example:x") }, "Teach : example/[x]" },
        TreeCase { "file and folder of one name", { item("A"), item("A:B") }, "A A/[B]" },
        TreeCase { "names equal but for case keep the archive's order",
            { item("b"), item("B"), item("A:c"), item("a:C"), item("A:B:z"), item("A:a") },
            "A/[a B/[z] c] a/[C] b B" },
        TreeCase { "empty", {}, "" }),
    [](const auto &info) {
        std::string name = info.param.name;
        // GoogleTest accepts just letters, digits and underscores in parameter names, so "one
        // folder" becomes "one_folder"; the results must stay distinct. The cast is needed because
        // isalnum is undefined for negative char values.
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(ListingTree, TopLevelNodesHaveNoParentAndChildrenPointToTheirFolder)
{
    // DIR sorts before FILE, which is why top[0] is the folder and top[1] the file below.
    const auto top = tree({ item("DIR:A"), item("FILE") });
    ASSERT_EQ(top.size(), 2u);
    for (const auto &node : top)
        EXPECT_EQ(node->parentObject(), nullptr);
    const PRTreeObject &folder = *top[0];
    // A folder's path ends in "/" and a file's does not. The archive's ":" has become "/" in both.
    EXPECT_EQ(folder.pathName(), "DIR/");
    EXPECT_EQ(folder.fileTypeText(), "DIR");
    EXPECT_FALSE(folder.comments());
    EXPECT_EQ(folder.child(0)->parent(), &folder);
    EXPECT_EQ(folder.child(0)->pathName(), "DIR/A");
    // A file without a comment has an empty one, whereas a folder has none at all; the dereference
    // relies on that difference.
    EXPECT_EQ(*folder.child(0)->comments(), "");
    EXPECT_FALSE(top[1]->hasChildrenList()); // a file has no children list at all
}

TEST(ListingTree, LevelNumbers)
{
    // The level is the number of path components: "A/B/C" gives 3. The trailing "/" of "A/B/"
    // marks a folder and adds no level, so that gives 2, and the root's empty path gives 0.
    PRTreeRecord leaf;
    leaf.pathName = "A/B/C";
    PRTreeRecord folder;
    folder.pathName = "A/B/";
    EXPECT_EQ(PRTreeObject(leaf).levelNumber(), 3u);
    EXPECT_TRUE(PRTreeObject(leaf).isLeaf());
    EXPECT_EQ(PRTreeObject(folder).levelNumber(), 2u);
    EXPECT_FALSE(PRTreeObject(folder).isLeaf());
    EXPECT_EQ(PRTreeObject::rootTreeObject()->levelNumber(), 0u);
    EXPECT_EQ(PRTreeObject::rootTreeObject()->pathName(), "");
}

TEST(ListingTree, AddingUnderALeafIsRefused)
{
    PRTreeRecord leaf;
    leaf.pathName = "FILE";
    PRTreeObject file(leaf);
    EXPECT_FALSE(file.addChildObject(std::make_unique<PRTreeObject>(leaf)));
    // Even with creation requested, a leaf yields no folder.
    EXPECT_EQ(file.childDirectoryWithName("X", true), nullptr);
}

TEST(ListingTree, FolderLookupIsExactAndNeverMatchesAFile)
{
    auto root = PRTreeObject::rootTreeObject();
    PRTreeRecord file;
    file.pathName = "Docs";
    ASSERT_TRUE(root->addChildObject(std::make_unique<PRTreeObject>(file)));
    // The file "Docs" is already there, but a lookup for a folder must pass it by.
    EXPECT_EQ(root->childDirectoryWithName("Docs", false), nullptr);
    // Passing true creates the missing folder; the later lookup with false must then return this
    // same node and not another one.
    PRTreeObject *folder = root->childDirectoryWithName("Docs", true);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->pathName(), "Docs/");
    EXPECT_EQ(root->childDirectoryWithName("Docs", false), folder);
    EXPECT_EQ(root->childDirectoryWithName("docs", false), nullptr);
}

TEST(ListingTree, CopyingKeepsTheListedKeys)
{
    PRTreeRecord record;
    record.pathName = "A/B";
    record.fileTypeText = "TXT";
    record.modificationDateTime = "05 Mar 1988";
    PRTreeObject node(record);
    node.setNodeID("id-0-1");
    const auto copy = node.copy();
    // The cast checks that the copy is a full PRTreeObject behind the pointer that copy() returns.
    const auto *copied = dynamic_cast<const PRTreeObject *>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->pathName(), "A/B");
    // Neither the file name nor the level was set on the record; both follow from the path "A/B".
    EXPECT_EQ(copied->fileName(), "B");
    EXPECT_EQ(copied->nodeID(), "id-0-1");
    EXPECT_EQ(copied->levelNumber(), 2u);
    EXPECT_TRUE(copied->isLeaf());
    const auto keys = node.keysForEncoding();
    // Vector equality makes the order of the keys count too.
    EXPECT_EQ(keys,
        (std::vector<std::string> { "isLeaf", "children", "parentObject", "fileName", "pathName",
            "fileTypeText", "creationDateTime", "modificationDateTime", "nodeID", "parentNodeID",
            "levelNumber" }));
}

// English-style grouping without depending on the machine's installed locales.
struct EnglishPunct : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    char do_decimal_point() const override { return '.'; }
    // One byte of value 3, meaning groups of three digits; the last group size repeats, so it
    // serves longer numbers as well.
    std::string do_grouping() const override { return "\3"; }
};

struct SizeCase {
    std::uint32_t bytes;
    const char *text;
};

class SizeText : public testing::TestWithParam<SizeCase> { };

TEST_P(SizeText, InTheLocalesNumberStyle)
{
    // The locale takes over the facet and deletes it, so there is no delete here.
    const std::locale english(std::locale::classic(), new EnglishPunct);
    EXPECT_EQ(PRTreeRecord::fileSize(GetParam().bytes, english), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(PlugIns, SizeText,
    testing::Values(SizeCase { 0, "0 bytes" }, SizeCase { 512, "512 bytes" },
        SizeCase { 1023, "1,023 bytes" }, SizeCase { 1024, "1 KB" }, SizeCase { 1536, "1.5 KB" },
        SizeCase { 1048576, "1 MB" }, SizeCase { 1073741824, "1 GB" },
        SizeCase { 4294967295u, "4 GB" }, SizeCase { 9523, "9.3 KB" },
        SizeCase { 1048575, "1,024 KB" }));

TEST(SizeText, ClassicLocaleHasNoGrouping)
{
    // The same number as in the grouped case above, so the missing comma can come from the locale
    // alone.
    EXPECT_EQ(PRTreeRecord::fileSize(1023, std::locale::classic()), "1023 bytes");
}

TEST(DisplayRecord, ItemWithoutANameStillMakesARecord)
{
    // No name is set, so the record has to fall back to the placeholder text instead of an empty
    // name.
    reader::PackrillArchiveItem unnamed;
    unnamed.file_sys_info = ':';
    const PRTreeRecord record = PRTreeRecord::initWithPackrillArchiveItem(unnamed);
    EXPECT_EQ(record.fileName, kUnnamedItemText);
}

} // namespace
