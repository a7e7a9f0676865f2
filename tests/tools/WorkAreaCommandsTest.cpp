// SPDX-License-Identifier: Apache-2.0
// Where quillane-tool puts its work mirrors, and which of them outlive the command.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

// Runs quillane-tool as a child process and checks which folders remain on disk. Each test builds
// a two-file archive with nulib2 in its own temporary folder, so it must check that nulib2 is
// there first. The path that open prints then leads to the mirror under test. One test points
// TMPDIR at the temporary folder, the other at values that cannot serve.
class WorkAreaCommands : public ::testing::Test {
protected:
    CommandResult tool(const std::string &tmpdir, std::vector<std::string> args)
    {
        // Going through env sets TMPDIR for the child alone; the test process keeps its own.
        args.insert(
            args.begin(), { "env", "TMPDIR=" + tmpdir, binaryPath("quillane-tool").string() });
        return run(args);
    }
    fs::path sampleArchive()
    {
        const fs::path files = dir_ / "files";
        fs::create_directories(files);
        writeFile(files / "ONE", std::vector<unsigned char>(300, 'a'));
        writeFile(files / "TWO", std::vector<unsigned char>(40, 'b'));
        const fs::path archive = dir_ / "sample.shk";
        // Archiving from inside the folder stores the bare names ONE and TWO, which is why the
        // mirror has ONE at its top.
        const auto made = run({ "sh", "-c",
            "cd '" + files.string() + "' && nulib2 -a '" + archive.string() + "' ONE TWO" });
        EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
        return archive;
    }
    std::vector<std::string> areaEntries() const { return entryNames(dir_ / "Quillane"); }
    TempDir dir_;
};

TEST_F(WorkAreaCommands, OnlyOpenKeepsItsMirror)
{
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    const auto archive = sampleArchive();
    const auto tree = tool(dir_.path().string(), { "tree", archive.string() });
    ASSERT_EQ(tree.exitCode, 0) << tree.err;
    EXPECT_TRUE(areaEntries().empty());
    // ONE is 300 letters and no archive, so a failed open must leave no mirror either.
    const auto bad = tool(dir_.path().string(), { "open", (dir_ / "files" / "ONE").string() });
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(areaEntries().empty());

    const auto open = tool(dir_.path().string(), { "open", archive.string() });
    ASSERT_EQ(open.exitCode, 0) << open.err;
    // Drops the newline after the printed path.
    const fs::path mirror = open.out.substr(0, open.out.size() - 1);
    EXPECT_TRUE(fs::exists(mirror / "ONE"));
    // No owner file: a later sweep leaves the mirror to the user who asked for it.
    EXPECT_EQ(areaEntries(), std::vector<std::string> { mirror.filename().string() });
    const auto save = tool(dir_.path().string(), { "save", mirror.string(), archive.string() });
    EXPECT_EQ(save.exitCode, 0) << save.err;
    EXPECT_TRUE(fs::exists(mirror / "ONE"));
}

TEST_F(WorkAreaCommands, ATmpdirThatIsNoFolderGivesAMirrorUnderTmp)
{
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    const auto archive = sampleArchive();
    for (const std::string tmpdir : { "/nonexistent/folder", "relative" }) {
        // The shell's cd makes "relative" resolve inside the test folder, where a wrongly created
        // one would be seen below.
        const auto open = run({ "sh", "-c",
            "cd '" + dir_.path().string() + "' && TMPDIR=" + tmpdir + " '"
                + binaryPath("quillane-tool").string() + "' open '" + archive.string() + "'" });
        ASSERT_EQ(open.exitCode, 0) << open.err;
        const fs::path mirror = open.out.substr(0, open.out.size() - 1);
        EXPECT_EQ(mirror.parent_path(), fs::path("/tmp/Quillane")) << tmpdir;
        EXPECT_TRUE(fs::exists(mirror / "ONE"));
        EXPECT_FALSE(fs::exists(dir_ / "relative"));
        EXPECT_FALSE(fs::exists(dir_ / "Quillane"));
        // This mirror lies outside the test's own folder, so it is removed by hand, leaving the
        // shared parent alone.
        fs::remove_all(mirror);
    }
}

} // namespace
} // namespace quillane::test
