// SPDX-License-Identifier: Apache-2.0
// The tree read from the headers is the tree an open into a mirror shows: every node's
// columns, disk image contents and mirror dates alike; an archive that does not read cleanly
// gives none (an open then names the damage).
#include "DocumentFixtures.h"

#include "document/ArchiveTree.h"
#include "document/CompactTree.h"
#include "document/PackrillDocument.h"
#include "platform/FileAttributes.h"
#include "support/DiskImageBuilder.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillane;
using namespace quillane::test;
namespace fs = std::filesystem;

namespace {

void expectSameNodes(const core::TreeRoots &headers, const core::TreeRoots &opened,
    const document::ArchiveTree &tree, const fs::path &mirror)
{
    ASSERT_EQ(headers.size(), opened.size());
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const core::NUTreeObject &a = *headers[i];
        const core::NUTreeObject &b = *opened[i];
        SCOPED_TRACE(b.pathName());
        EXPECT_EQ(a.pathName(), b.pathName());
        EXPECT_EQ(a.fileName(), b.fileName());
        EXPECT_EQ(a.isLeaf(), b.isLeaf());
        EXPECT_EQ(a.fileTypeText(), b.fileTypeText());
        EXPECT_EQ(a.auxTypeText(), b.auxTypeText());
        EXPECT_EQ(a.creationDate(), b.creationDate());
        EXPECT_EQ(a.modificationDate(), b.modificationDate());
        EXPECT_EQ(a.fileSystemTxt(), b.fileSystemTxt());
        EXPECT_EQ(a.size(), b.size());
        EXPECT_EQ(a.access(), b.access());
        EXPECT_EQ(a.isDiskImage(), b.isDiskImage());
        EXPECT_EQ(a.isInsideDiskImage(), b.isInsideDiskImage());
        if (b.isMirrorFile() && !b.isInsideDiskImage()) {
            const auto file = platform::fileAttributes(mirror / b.pathName());
            const auto found = tree.dates.find(b.pathName());
            ASSERT_TRUE(file);
            ASSERT_NE(found, tree.dates.end());
            EXPECT_EQ(found->second.creationDate, file->creationDate);
            EXPECT_EQ(found->second.modificationDate, file->modificationDate);
        }
        ASSERT_EQ(a.countOfChildren(), b.countOfChildren());
        core::TreeRoots left, right; // the children, borrowed for the recursion
        for (std::size_t c = 0; c < a.countOfChildren(); ++c) {
            left.emplace_back(a.childAt(c));
            right.emplace_back(b.childAt(c));
        }
        expectSameNodes(left, right, tree, mirror);
        for (auto &node : left)
            (void)node.release();
        for (auto &node : right)
            (void)node.release();
    }
}

void expectTreeOfOpen(const fs::path &archive)
{
    SCOPED_TRACE(archive.string());
    document::PackrillDocument doc;
    Error error;
    const bool opened = doc.readFromURL(archive, &error);
    const auto tree = document::readArchiveTree(archive);
    if (!opened || doc.damage()) {
        EXPECT_FALSE(tree) << "an archive that does not open cleanly has no header tree";
        return;
    }
    ASSERT_TRUE(tree);
    expectSameNodes(tree->roots, doc.arrayOfRootObjects(), *tree, doc.archiveInSituPath());
}

} // namespace

TEST(ArchiveTree, IsTheTreeOfAnOpen)
{
    TempDir dir;
    TemporaryTmpdir tmpdir(dir.path());
    // Folders, a name the mirror must rename, a resource fork, an empty extended file, a
    // disk image record, a comment.
    std::vector<RecordSpec> specs;
    specs.push_back({ "DIR:SUB:FILE", ':', bytesOf("hello"), bytesOf("fork"), 0x06, 0x2000 });
    specs.push_back({ "DIR:.HIDDEN", ':', bytesOf("dot") });
    specs.push_back({ "B/SLASH", ':', bytesOf("slash") });
    RecordSpec extended { "EXT", ':', bytesOf("x"), std::vector<std::uint8_t> {} };
    extended.storageType = 5;
    specs.push_back(extended);
    ProdosImageBuilder builder("MYDISK", 280);
    builder.addFile(builder.addFolder(0, "STUFF"),
        { "NOTE", 0x04, 0, 0xC3, std::vector<std::uint8_t>(700, 'x') });
    const auto image = builder.build();
    RecordSpec disk { "IMAGE", ':', std::vector<std::uint8_t>(image.begin(), image.end()) };
    disk.storageType = 512;
    disk.auxType = 280;
    specs.push_back(disk);
    RecordSpec commented { "NOTES", ':', bytesOf("text") };
    commented.comment = archive::RecordComment { "a comment", 200 };
    specs.push_back(commented);
    makeArchive(dir.path() / "mixed.shk", specs);
    expectTreeOfOpen(dir.path() / "mixed.shk");
    const auto tree = document::readArchiveTree(dir.path() / "mixed.shk");
    ASSERT_TRUE(tree);
    const auto imageNode = std::find_if(tree->roots.begin(), tree->roots.end(),
        [](const auto &node) { return node->pathName() == "IMAGE"; });
    ASSERT_NE(imageNode, tree->roots.end());
    EXPECT_TRUE((*imageNode)->isDiskImage());
    ASSERT_EQ((*imageNode)->countOfChildren(), 1u);
    EXPECT_EQ((*imageNode)->childAt(0)->pathName(), "IMAGE/MYDISK/");
    // A damaged archive: no header tree.
    auto bytes = readFile(dir.path() / "mixed.shk");
    bytes.resize(bytes.size() - 40);
    writeFile(dir.path() / "cut.shk", bytes);
    expectTreeOfOpen(dir.path() / "cut.shk");
    EXPECT_FALSE(document::readArchiveTree(dir.path() / "cut.shk"));
    EXPECT_FALSE(document::readArchiveTree(dir.path() / "missing.shk"));
}

// Every archive made here, and the corpus's where it is present.
TEST(ArchiveTree, IsTheTreeOfAnOpenForEveryCorpusArchive)
{
    TempDir dir;
    TemporaryTmpdir tmpdir(dir.path());
    for (const auto &archive : testArchives())
        expectTreeOfOpen(archive);
}

namespace {

// The nodes of a tree in the order a walk prints them: path, name, leaf, size.
struct Visited {
    std::string pathName;
    std::string fileName;
    bool leaf = false;
    std::uint64_t size = 0;
    bool operator==(const Visited &) const = default;
};

void flatten(const core::NUTreeObject &node, std::vector<Visited> &out)
{
    out.push_back({ node.pathName(), node.fileName(), node.isLeaf(), node.size() });
    for (std::size_t i = 0; i < node.countOfChildren(); ++i)
        flatten(*node.childAt(i), out);
}

// Restores the global locale it found.
class GlobalLocale {
public:
    explicit GlobalLocale(const std::locale &locale)
        : before_(std::locale::global(locale))
    {
    }
    ~GlobalLocale() { std::locale::global(before_); }

private:
    std::locale before_;
};

} // namespace

// The compact tree (what quillane-tool tree prints) walks the tree readArchiveTree builds,
// node for node, in the classic locale and in locales whose collation has rules of its own
// (where present): names that differ in case, accents and punctuation, a folder that meets a
// file, duplicates.
TEST(CompactTree, WalksTheTreeReadArchiveTreeBuilds)
{
    TempDir dir;
    TemporaryTmpdir tmpdir(dir.path());
    std::vector<RecordSpec> specs;
    for (const std::string name : { "abc", "ABC", "Abc", "a-b", "ab", "a_b", "a b", "X", "X:Y",
             "X:Z", "dup", "dup", "\u00E9t\u00E9:1", "ete:2", "\u00C9T\u00C9:3", "co-op", "coop",
             "co op", "Z:.dot", "S/L", "E::F", "deep:er:est", "Deep:Er:x" })
        specs.push_back({ name, ':', bytesOf(name) });
    specs.push_back({ "FOLDERTYPE", ':', bytesOf("f"), std::nullopt, 0x0F });
    makeArchive(dir.path() / "names.shk", specs);
    std::vector<fs::path> archives { dir.path() / "names.shk" };
    for (const auto &archive : madeArchives())
        archives.push_back(archive);
    std::size_t compared = 0;
    for (const char *localeName : { "C", "C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8" }) {
        std::locale locale;
        try {
            locale = std::locale(localeName);
        } catch (const std::exception &) {
            continue; // not installed here
        }
        GlobalLocale global(locale);
        for (const auto &archive : archives) {
            SCOPED_TRACE(std::string(localeName) + " " + archiveLabel(archive));
            std::optional<document::CompactTree> compact;
            const auto read = document::CompactTree::read(archive, compact, nullptr);
            if (read != document::CompactTree::Read::done)
                continue; // disk images, or the header walk declines: readArchiveTree's
            const auto tree = document::readArchiveTree(archive, nullptr, false, false);
            ASSERT_TRUE(tree);
            std::vector<Visited> expected, walked;
            for (const auto &root : tree->roots)
                flatten(*root, expected);
            compact->walk(
                [&](const document::CompactTree::Entry &entry) {
                    walked.push_back({ std::string(entry.pathName), std::string(entry.fileName),
                        entry.file != nullptr,
                        entry.file && entry.file->fileType != 0x0F ? entry.file->size : 0 });
                },
                [](const document::CompactTree::Entry &) {});
            EXPECT_EQ(walked, expected);
            ++compared;
        }
    }
    EXPECT_GE(compared, archives.size());
}
