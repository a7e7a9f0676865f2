// SPDX-License-Identifier: Apache-2.0
// quillane-tool tree with disk images: their files below the image, marked as inside it.
#include "support/MadeArchives.h"
#include "support/NulibTree.h"
#include "support/ToolTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

// Runs the tree command on archives that hold a disk image and checks its JSON and, in one test,
// its text. The parsed JSON is walked one level at a time by a lookup among a node's direct
// children, so each step passes the full path from the archive root, with a closing slash for
// folders. The lookup points into the parsed document and gives null when nothing matches: the
// document must outlive the pointers, and each result is asserted before it is dereferenced.
const nlohmann::json *child(const nlohmann::json &node, const std::string &path)
{
    // A leaf has no "children" key, and operator[] on a const json object is undefined for an
    // absent key, so this test has to come first.
    if (!node.contains("children"))
        return nullptr;
    for (const auto &c : node["children"])
        if (c["pathName"] == path)
            return &c;
    return nullptr;
}

using DiskImageTree = ToolTest;

TEST_F(DiskImageTree, ImageFilesListTheirVolume)
{
    QUILLANE_REQUIRE_NULIB2();
    const fs::path archive = nulib2ArchiveOfADiskFile(dir_.path());
    ASSERT_FALSE(archive.empty());

    const auto tree = tool({ "tree", "--json", archive.string() });
    ASSERT_EQ(tree.exitCode, 0) << tree.err;
    // The plain auto copies the array. A reference would dangle, as the parsed document is a
    // temporary that ends with this statement.
    const auto roots = nlohmann::json::parse(tree.out).at("children");
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]["pathName"], "DISK.PO");
    EXPECT_EQ(roots[0]["isDiskImage"], true);
    const auto *volume = child(roots[0], "DISK.PO/MYDISK/");
    ASSERT_TRUE(volume) << tree.out;
    EXPECT_EQ((*volume)["insideDiskImage"], true);
    const auto *stuff = child(*volume, "DISK.PO/MYDISK/STUFF/");
    ASSERT_TRUE(stuff);
    const auto *note = child(*stuff, "DISK.PO/MYDISK/STUFF/NOTE");
    ASSERT_TRUE(note);
    EXPECT_EQ((*note)["fileTypeText"], "TXT");
    EXPECT_EQ((*note)["size"], 700);
    EXPECT_EQ((*note)["fileSystemTxt"], "ProDOS");
    EXPECT_EQ((*note)["insideDiskImage"], true);

    const auto text = tool({ "tree", archive.string() });
    ASSERT_EQ(text.exitCode, 0);
    // Two spaces of indent per level: the image is at level 0, its volume at 1, STUFF at 2 and
    // NOTE at 3, hence six.
    EXPECT_NE(text.out.find("      DISK.PO/MYDISK/STUFF/NOTE\tTXT\t"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\tinside image\n"), std::string::npos);
    // The tool leaves no work folder behind, neither the mirror nor the files of images.
    std::size_t left = 0;
    // The work area may not exist at all, and iterating an absent folder throws. Only folders
    // count as left over here, each adding 1.
    if (fs::exists(dir_ / "Quillane"))
        for (const auto &entry : fs::directory_iterator(dir_ / "Quillane"))
            left += entry.is_directory();
    EXPECT_EQ(left, 0u);
}

// A disk record (nulib2 -k, made here; ShrinkIt's own disk archive of the corpus where it is
// present): its volume below the record, with the volume's files.
TEST_F(DiskImageTree, CorpusDiskArchive)
{
    const struct {
        const char *archive; // "made:REL" or a file name of the corpus
        const char *volume;
        std::size_t files;
        const char *file, *type, *aux;
        int size;
    } cases[] = {
        { "made:nulib2/disk.shk", "MADE.DISK", 2, "PROG", "BIN", "$2000", 3000 },
        { "shrinkit.sdk", "SHRINKIT", 9, "STARTUP", "BAS", "$0801", 76 },
    };
    int checked = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive);
        fs::path archive;
        if (std::string(c.archive).starts_with("made:")) {
            if (!onPath("nulib2"))
                continue;
            archive = madeArchive(std::string(c.archive).substr(5));
        }
        // A "made:" name contains a slash, so it equals no file name and the archive made above
        // stays.
        for (const auto &path : corpusArchives())
            if (path.filename() == c.archive)
                archive = path;
        if (archive.empty())
            continue; // not in the corpus, or no corpus
        // Counted only once an archive is found, so the skip at the end means that no case ran.
        ++checked;
        const auto tree = tool({ "tree", "--json", archive.string() });
        ASSERT_EQ(tree.exitCode, 0) << tree.err;
        const auto roots = nlohmann::json::parse(tree.out).at("children");
        ASSERT_EQ(roots.size(), 1u);
        EXPECT_EQ(roots[0]["isDiskImage"], true);
        // The root's own name starts the paths below, so the table need not repeat it.
        const std::string image = roots[0]["pathName"];
        const auto *volume = child(roots[0], image + "/" + c.volume + "/");
        ASSERT_TRUE(volume) << tree.out;
        EXPECT_EQ((*volume)["children"].size(), c.files);
        const auto *file = child(*volume, image + "/" + c.volume + "/" + c.file);
        ASSERT_TRUE(file);
        EXPECT_EQ((*file)["fileTypeText"], c.type);
        EXPECT_EQ((*file)["auxTypeText"], c.aux);
        EXPECT_EQ((*file)["size"], c.size);
        EXPECT_EQ((*file)["insideDiskImage"], true);
    }
    if (checked == 0)
        GTEST_SKIP() << "nulib2 is not installed and the corpus is not present";
}

} // namespace
} // namespace quillane::test
