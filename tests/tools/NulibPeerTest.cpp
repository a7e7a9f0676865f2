// SPDX-License-Identifier: Apache-2.0
// quillane-tool against NuLib2, over every corpus archive: "extract --forks naps" writes the
// very tree "nulib2 -xe" writes, and what "nulib2 -xe" wrote, added back with "add", gives an
// archive whose "nulib2 -xe" tree is that tree again.
#include "support/MadeArchives.h"
#include "support/TestSupport.h"
#include "support/ToolTest.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::vector<unsigned char>>; // relative path -> bytes

// Every file below the folder with its bytes; folders count by what they hold.
Tree treeOf(const fs::path &root)
{
    Tree tree;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            tree[entry.path().lexically_relative(root).string()] = readFile(entry.path());
    }
    return tree;
}

std::string describeDifference(const Tree &expected, const Tree &actual)
{
    std::string text;
    for (const auto &[name, bytes] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end())
            text += "  missing: " + name + "\n";
        else if (found->second != bytes)
            text += "  differs: " + name + "\n";
    }
    for (const auto &[name, bytes] : actual) {
        if (!expected.count(name))
            text += "  extra: " + name + "\n";
    }
    return text;
}

// nulib2 -xe ARCHIVE into a new folder.
Tree nulibExtract(const fs::path &archive, const fs::path &into)
{
    fs::create_directories(into);
    run({ "sh", "-c", "cd \"$1\" && exec nulib2 -xe \"$2\" </dev/null >/dev/null 2>&1", "sh",
        into.string(), archive.string() });
    return treeOf(into);
}

class NulibPeer : public ToolTest {
protected:
    void SetUp() override
    {
        QUILLANE_REQUIRE_NULIB2();
        ToolTest::SetUp();
    }
};

TEST_F(NulibPeer, ExtractWithNapsNamesWritesWhatNulib2Writes)
{
    std::size_t compared = 0;
    for (const fs::path &archive : testArchives()) {
        SCOPED_TRACE(archiveLabel(archive)); // plain Binary II archives too (mislabeled_bny.shk)
        const fs::path work = dir_ / archive.filename();
        const Tree expected = nulibExtract(archive, work / "nulib2");
        ASSERT_FALSE(expected.empty());
        const auto extracted = tool(
            { "extract", "--forks", "naps", "-d", (work / "ours").string(), archive.string() });
        ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
        EXPECT_EQ(extracted.out, "");
        const Tree actual = treeOf(work / "ours");
        EXPECT_TRUE(actual == expected) << describeDifference(expected, actual);
        fs::remove_all(work);
        ++compared;
    }
    EXPECT_GT(compared, corpusDir() ? 40u : 10u);
    // Every mirror the command opened is gone again.
    EXPECT_TRUE(!fs::exists(dir_ / "Quillane") || fs::is_empty(dir_ / "Quillane"));
}

TEST_F(NulibPeer, WhatNulib2ExtractedAddsBackToTheSameTree)
{
    std::size_t compared = 0;
    for (const fs::path &archive : testArchives()) {
        SCOPED_TRACE(archiveLabel(archive));
        const fs::path work = dir_ / archive.filename();
        const Tree first = nulibExtract(archive, work / "first");
        ASSERT_FALSE(first.empty());
        std::vector<std::string> args { "add", (work / "again.shk").string() };
        for (const auto &entry : fs::directory_iterator(work / "first"))
            args.push_back(entry.path().string());
        const auto added = tool(args);
        ASSERT_EQ(added.exitCode, 0) << added.err;
        EXPECT_EQ(run({ "nulib2", "-i", (work / "again.shk").string() }).exitCode, 0);
        // Empty resource forks too ("...r" files of no bytes): their records keep an empty
        // resource fork thread.
        const Tree second = nulibExtract(work / "again.shk", work / "second");
        EXPECT_TRUE(first == second) << describeDifference(first, second);
        fs::remove_all(work);
        ++compared;
    }
    EXPECT_GT(compared, corpusDir() ? 40u : 10u);
}

} // namespace
} // namespace quillane::test
