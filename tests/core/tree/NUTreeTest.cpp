// SPDX-License-Identifier: Apache-2.0
#include "core/tree/NUTree.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace quillane::core;

namespace {

// Tests the tree that a flat list of archive records turns into, along with the text tables behind
// its columns. Records made here go either through NUTree::buildFromRecords, which places them all
// in one pass, or through buildOneByOne, which adds them singly to a root. Both results are
// flattened to lines of text, so whole trees can be compared in shape, order and paths at once. A
// path ending in "/" denotes a folder, and folders that are named just inside longer paths are
// created as needed.
NUTreeRecord fileRecord(std::string path, std::uint64_t size = 10)
{
    NUTreeRecord record;
    record.pathName = std::move(path);
    record.fileTypeText = "TXT";
    record.auxTypeText = "$0000";
    record.creationDate = 0;
    record.modificationDate = 86400 * 365;
    record.format = "ProDOS";
    record.size = size;
    record.access = "dnb-wr";
    return record;
}

// Keeps the other file fields, such as "$0000" and the dates, so a test can show that a folder
// node leaves them blank. The path is expected to end in "/".
NUTreeRecord folderRecord(std::string path)
{
    NUTreeRecord record = fileRecord(std::move(path), 0);
    record.fileTypeText = "DIR";
    return record;
}

// The path must not be empty, since back() reads its last character.
NUTreeRecord recordFor(const std::string &path)
{
    return path.back() == '/' ? folderRecord(path) : fileRecord(path);
}

// One line per node, depth-first: what a window would show when every folder is expanded.
void flatten(const NUTreeObject &node, int depth, std::vector<std::string> &out)
{
    // Two spaces per level, then path, name and kind: a file A inside DIR gives "  DIR/A|A|leaf".
    out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + node.pathName() + "|"
        + node.fileName() + (node.isLeaf() ? "|leaf" : "|folder"));
    for (std::size_t i = 0; i < node.countOfChildren(); ++i) {
        // Parent links do not show in the text, so they are checked during the walk; each test
        // that flattens a tree gets this check too.
        EXPECT_EQ(node.childAt(i)->parentObject(), &node);
        flatten(*node.childAt(i), depth + 1, out);
    }
}

// The top nodes must have no parent, even when they were built under a temporary root.
std::vector<std::string> flatten(const TreeRoots &roots)
{
    std::vector<std::string> out;
    for (const auto &root : roots) {
        EXPECT_EQ(root->parentObject(), nullptr);
        flatten(*root, 0, out);
    }
    return out;
}

// The tree as the node-by-node operations make it: every node through addToRootObject.
TreeRoots buildOneByOne(const std::vector<NUTreeRecord> &records)
{
    auto root = NUTreeObject::rootObject();
    for (const auto &record : records)
        NUTreeObject::addToRootObject(std::make_unique<NUTreeObject>(record), *root);
    TreeRoots roots;
    // Taking index 0 each time preserves the order and shortens the list until the loop ends. The
    // nodes have to leave root before it is destroyed on return.
    while (root->countOfChildren() > 0) {
        auto child = root->removeObjectFromChildrenAtIndex(0);
        // Ownership passes through a raw pointer because removal returns the base type; the cast
        // relies on this tree holding NUTreeObject nodes only.
        roots.emplace_back(static_cast<NUTreeObject *>(child.release()));
    }
    return roots;
}

} // namespace

TEST(NUTreeRecord, Tables)
{
    // Letters stand for bits 7, 6, 5, 2, 1 and 0 from left to right. 0xE3 has bits 7, 6, 5, 1 and
    // 0 set, which leaves a dash for "i"; 0x18 sets just bits 3 and 4, which have no letter.
    EXPECT_EQ(NUTreeRecord::convertAccess(0xE3), "dnb-wr");
    EXPECT_EQ(NUTreeRecord::convertAccess(0xFF), "dnbiwr");
    EXPECT_EQ(NUTreeRecord::convertAccess(0x18), "------");
    EXPECT_EQ(NUTreeRecord::convertAccess(0x05), "---i-r");
    // 0x10001 would read as 1, ProDOS, if it were cut to 16 bits; the entire number has to match.
    const std::pair<std::uint32_t, const char *> systems[]
        = { { 1, "ProDOS" }, { 2, "DOS 3.3" }, { 3, "Unknown" }, { 4, "Pascal" }, { 5, "HFS" },
              { 0, "Unknown" }, { 6, "Unknown" }, { 0x10001, "Unknown" } };
    for (const auto &[id, text] : systems)
        EXPECT_EQ(NUTreeRecord::translateFileSysID(id), text) << id;
    EXPECT_EQ(NUTreeRecord::stringForFileType(0x04), "TXT");
    EXPECT_EQ(NUTreeRecord::stringForFileType(0x0F), "DIR");
    EXPECT_EQ(NUTreeRecord::stringForFileType(0x00), "NON");
    // Likewise, a type beyond one byte is not reduced to 0xFF.
    EXPECT_EQ(NUTreeRecord::stringForFileType(0x1FF), "???");
    // Auxiliary types are padded to four digits, and larger values take eight.
    EXPECT_EQ(NUTreeRecord::auxTypeString(0x2001), "$2001");
    EXPECT_EQ(NUTreeRecord::auxTypeString(0x12), "$0012");
    EXPECT_EQ(NUTreeRecord::auxTypeString(0x70646F73), "$70646F73");
}

TEST(NUTreeObject, FolderNodeHasEmptyTextsAndFileNodeCopiesTheRecord)
{
    NUTreeObject folder(folderRecord("A/B/"));
    EXPECT_FALSE(folder.isLeaf());
    EXPECT_TRUE(folder.hasChildrenList());
    EXPECT_EQ(folder.fileName(), "B");
    EXPECT_EQ(folder.fileTypeText(), "DIR");
    EXPECT_EQ(folder.auxTypeText(), "");
    EXPECT_EQ(folder.creationDate(), "");
    EXPECT_EQ(folder.modificationDate(), "");
    EXPECT_EQ(folder.fileSystemTxt(), "");
    EXPECT_EQ(folder.access(), "");
    EXPECT_EQ(folder.size(), 0u);

    NUTreeObject file(fileRecord("A/B/C", 150));
    EXPECT_TRUE(file.isLeaf());
    EXPECT_FALSE(file.hasChildrenList());
    EXPECT_EQ(file.fileName(), "C");
    EXPECT_EQ(file.auxTypeText(), "$0000");
    EXPECT_EQ(file.creationDate(), NUTreeRecord::dateString(0));
    EXPECT_EQ(file.modificationDate().size(), 10u);
    EXPECT_EQ(file.fileSystemTxt(), "ProDOS");
    EXPECT_EQ(file.size(), 150u);
    EXPECT_EQ(file.access(), "dnb-wr");
    // A file node is a leaf, so it takes no children.
    EXPECT_FALSE(file.addChildObject(std::make_unique<NUTreeObject>(fileRecord("X"))));
}

TEST(NUTreeObject, RootAndCreatedFolders)
{
    auto root = NUTreeObject::rootObject();
    EXPECT_EQ(root->pathName(), "");
    EXPECT_EQ(root->fileName(), "");
    EXPECT_FALSE(root->isLeaf());
    // The second argument asks for the folder to be created when it is missing. The new path is
    // the parent's path plus the name and a slash.
    NUTreeObject *a = root->childDirectoryWithName("A", true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->pathName(), "A/");
    NUTreeObject *b = a->childDirectoryWithName("B", true);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->pathName(), "A/B/");
    EXPECT_EQ(b->fileName(), "B");
    EXPECT_EQ(b->parentObject(), a);
    EXPECT_EQ(a->childDirectoryWithName("B", false), b);
    EXPECT_EQ(a->childDirectoryWithName("b", false), nullptr); // exact, case-sensitive
    // A file of that name is never taken for the folder.
    root->addChildObject(std::make_unique<NUTreeObject>(fileRecord("F")));
    EXPECT_EQ(root->childDirectoryWithName("F", false), nullptr);
    NUTreeObject *f = root->childDirectoryWithName("F", true);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isLeaf());
    // The folder A, the file F and the folder F: a file and a folder may share a name.
    EXPECT_EQ(root->countOfChildren(), 3u);
}

TEST(NUTree, FolderBeforeItsContentsGivesOneFolderWithSortedChildren)
{
    auto roots = NUTree::buildFromRecords(
        { folderRecord("DIR/"), fileRecord("DIR/B"), fileRecord("DIR/A") });
    ASSERT_TRUE(roots);
    EXPECT_EQ(flatten(*roots),
        (std::vector<std::string> { "DIR/|DIR|folder", "  DIR/A|A|leaf", "  DIR/B|B|leaf" }));
}

TEST(NUTree, EmptyListGivesNothing)
{
    EXPECT_FALSE(NUTree::buildFromRecords({}).has_value());
    EXPECT_FALSE(NUTree::build({}, "/tmp/none").has_value());
}

TEST(NUTree, SiblingsSortCaseInsensitivelyAndFoldersAreMadeOnDemand)
{
    // Sorting ignores case but folder lookup does not, so "Docs" and "DOCS" stay two folders. They
    // compare as equal, and the one met first comes first.
    auto roots = NUTree::buildFromRecords({ fileRecord("B"), fileRecord("a"), fileRecord("C"),
        fileRecord("Docs/x"), fileRecord("DOCS/y") });
    ASSERT_TRUE(roots);
    EXPECT_EQ(flatten(*roots),
        (std::vector<std::string> { "a|a|leaf", "B|B|leaf", "C|C|leaf", "Docs/|Docs|folder",
            "  Docs/x|x|leaf", "DOCS/|DOCS|folder", "  DOCS/y|y|leaf" }));
}

// Names sort by code point after folding ASCII case, with no number or punctuation rules: both
// the single build and node-by-node placing give this order, at the top and inside folders.
TEST(NUTree, SortOrderFoldsCaseAndOtherwiseFollowsCodePoints)
{
    // Each name is used at the top and again inside DIR, so both levels are sorted from the same
    // scrambled order.
    const std::vector<std::string> scrambled = { "b", "_x", "Zz", "A", "10", "a-b", "9" };
    // "10" precedes "9" because '1' is 0x31 and '9' is 0x39. "_x" (0x5F) precedes "A" only because
    // letters fold to lower case, where 'a' is 0x61; unfolded, 'A' would be 0x41 and come first.
    const std::vector<std::string> sorted = { "10", "9", "_x", "A", "a-b", "b", "Zz" };
    std::vector<NUTreeRecord> records;
    for (const auto &name : scrambled) {
        records.push_back(fileRecord(name));
        records.push_back(fileRecord("DIR/" + name));
    }
    std::vector<std::string> expected;
    for (const auto &name : sorted) {
        expected.push_back(name + "|" + name + "|leaf");
        if (name == "b") { // "dir/" comes between "b" and "zz"
            expected.push_back("DIR/|DIR|folder");
            for (const auto &inner : sorted)
                expected.push_back("  DIR/" + inner + "|" + inner + "|leaf");
        }
    }

    auto built = NUTree::buildFromRecords(records);
    ASSERT_TRUE(built);
    EXPECT_EQ(flatten(*built), expected);
    EXPECT_EQ(flatten(buildOneByOne(records)), expected);
}

// The comparison covers the full path and not just the last component, as the DIR/b case shows.
// Results are exactly -1, 0 or 1.
TEST(NUTreeObject, CompareIgnoresCaseAndGivesTheSign)
{
    const auto node = [](const char *path) { return NUTreeObject(fileRecord(path)); };
    EXPECT_EQ(node("Hello").compare(node("hELLO")), 0);
    EXPECT_EQ(node("a").compare(node("B")), -1);
    EXPECT_EQ(node("B").compare(node("a")), 1);
    EXPECT_EQ(node("ab").compare(node("abc")), -1); // a prefix comes first
    EXPECT_EQ(node("_").compare(node("a")), -1); // '_' sorts before the letters, either case
    EXPECT_EQ(node("_").compare(node("A")), -1);
    EXPECT_EQ(node("DIR/b").compare(node("DIR-b")), 1); // '/' is 0x2F, '-' 0x2D
}

// The single build and node-by-node placing are two code paths; they must agree on every
// shape: duplicates, names differing in case, files and folders sharing a name, folders whose
// own entry comes after their contents, deep paths.
TEST(NUTree, BuildAgreesWithNodeByNodePlacing)
{
    // A small set makes collisions frequent. It has pairs differing in ASCII case, a pair
    // differing in the case of a non-ASCII letter, and one name that is a prefix of another.
    const std::vector<std::string> names
        = { "a", "A", "b", "B", "Zed", "zed", "é", "É", "x.txt", "x" };
    // A fixed seed with plain remainders gives the same rounds on each run and with each standard
    // library, so the round number in a failure message is enough to repeat it.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        std::vector<NUTreeRecord> records;
        // Between 1 and 40 records, so the empty list, which gives no tree, does not occur.
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            std::string path;
            const int depth = 1 + static_cast<int>(random() % 4);
            for (int d = 0; d < depth; ++d)
                path += (d ? "/" : "") + names[random() % names.size()];
            // About one path in four becomes a folder record, often after records that already
            // made that folder necessary.
            if (random() % 4 == 0)
                path += "/";
            records.push_back(recordFor(path));
        }
        auto built = NUTree::buildFromRecords(records);
        ASSERT_TRUE(built);
        EXPECT_EQ(flatten(*built), flatten(buildOneByOne(records))) << "round " << round;
    }
}

TEST(NUTreeObject, GenerateNewPathsRewritesTheSubtree)
{
    auto roots
        = NUTree::buildFromRecords({ folderRecord("A/"), fileRecord("A/x"), fileRecord("A/B/y") });
    ASSERT_TRUE(roots);
    // A reference into roots, so roots has to stay alive and unchanged while it is used.
    NUTreeObject &a = *(*roots)[0];
    // The argument is the path of the new parent, slash included. Each node appends its own name,
    // then passes its new path down: "Top/" gives "Top/A/", then "Top/A/B/", then "Top/A/B/y".
    a.generateNewPaths("Top/");
    std::vector<std::string> out;
    flatten(a, 0, out);
    EXPECT_EQ(out,
        (std::vector<std::string> { "Top/A/|A|folder", "  Top/A/B/|B|folder",
            "    Top/A/B/y|y|leaf", "  Top/A/x|x|leaf" }));
    a.generateNewPaths("");
    EXPECT_EQ(a.pathName(), "A/");
    // Index 1, because "A/B/" sorts ahead of "A/x" although its record was given last.
    EXPECT_EQ(a.childAt(1)->pathName(), "A/x");
}

TEST(NUTreeObject, PrintFlatList)
{
    auto roots = NUTree::buildFromRecords({ folderRecord("A/"), fileRecord("A/x") });
    std::ostringstream out;
    (*roots)[0]->printFlatList(out);
    // Names appear without the slash that marks a folder's path, and each level indents by two
    // spaces.
    EXPECT_EQ(out.str(), "Folder:A  fullPath:A/\n  Leaf:x  fullPath:A/x\n");
}

TEST(NUTreeObject, CopyCarriesEveryKey)
{
    auto roots = NUTree::buildFromRecords({ folderRecord("A/"), fileRecord("A/x", 77) });
    // Copying goes by the encoding keys, so a field without one would come back blank; the checks
    // below sample fields of both the folder and its child.
    auto copied = (*roots)[0]->copy();
    auto &folder = static_cast<NUTreeObject &>(*copied);
    EXPECT_EQ(folder.pathName(), "A/");
    EXPECT_EQ(folder.fileTypeText(), "DIR");
    ASSERT_EQ(folder.countOfChildren(), 1u);
    const NUTreeObject &x = *folder.childAt(0);
    EXPECT_EQ(x.size(), 77u);
    EXPECT_EQ(x.access(), "dnb-wr");
    EXPECT_TRUE(x.isLeaf());
    EXPECT_EQ(x.compare(*(*roots)[0]->childAt(0)), 0);
    // A plain BaseTreeObject has three keys. Adding a field to the encoding changes this count.
    EXPECT_EQ(folder.keysForEncoding().size(), 13u);
}

// One trailing slash is ignored, so a folder path yields the folder's name. A lone "/" has no name
// to give and stays as it is.
TEST(TreeHelpers, LastPathComponent)
{
    EXPECT_EQ(lastPathComponent("A/B/"), "B");
    EXPECT_EQ(lastPathComponent("A/B/C"), "C");
    EXPECT_EQ(lastPathComponent("C"), "C");
    EXPECT_EQ(lastPathComponent("/"), "/");
    EXPECT_EQ(lastPathComponent(""), "");
}
