// SPDX-License-Identifier: Apache-2.0
#include "core/item/NuFXAttributeBlock.h"
#include "document/Log.h"
#include "document/Startup.h"
#include "document/WorkArea.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

using namespace quillane::document;
using quillane::test::TempDir;

namespace {

// Runs the work area, the log and the launch defaults against real folders and checks what ends up
// on disk. The folder tests point TMPDIR or XDG_STATE_HOME at a fresh TempDir and then compare the
// paths they get back with it. Those variables belong to the whole process, so each is unset again
// when its test ends. Log text is written by child processes and read back here in the parent as
// raw bytes, so a comparison covers the whole file.
std::string slurp(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(WorkArea, MirrorsAreFreshPrivateFoldersInTheTemporaryFolder)
{
    TempDir tmp;
    // The last argument, 1, replaces a value already in the environment, so the result does not
    // depend on how the tests were started.
    setenv("TMPDIR", tmp.path().c_str(), 1);
    EXPECT_EQ(WorkArea::applicationWorkDirectory(), tmp / "Quillane");
    auto a = WorkArea::uniqueDirectoryInApplicationWorkDirectory();
    auto b = WorkArea::uniqueDirectoryInApplicationWorkDirectory();
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(a->parent_path(), tmp / "Quillane");
    EXPECT_TRUE(std::filesystem::is_directory(*a));
    EXPECT_EQ(a->filename().string().size(), 36u); // a UUID
    const auto perms = std::filesystem::status(*a).permissions();
    // Only the bits for other users are masked out and tested: 0700 passes, while 0755 would leave
    // 5 and fail.
    EXPECT_EQ(perms & std::filesystem::perms::others_all, std::filesystem::perms::none);
    auto url = WorkArea::uniqueURLInApplicationWorkDirectory();
    EXPECT_EQ(url.parent_path(), tmp / "Quillane");
    // Unlike the directory call above, this one only picks a name and leaves creating something
    // there to the caller.
    EXPECT_FALSE(std::filesystem::exists(url));
    unsetenv("TMPDIR");
}

TEST(WorkArea, AFileInThePlaceOfTheWorkAreaGivesNoMirror)
{
    TempDir tmp;
    setenv("TMPDIR", tmp.path().c_str(), 1);
    quillane::test::writeFile(tmp / "Quillane", { 'x' });
    EXPECT_FALSE(WorkArea::uniqueDirectoryInApplicationWorkDirectory());
    unsetenv("TMPDIR");
}

TEST(Log, FolderFollowsXdgStateHome)
{
    TempDir state;
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    EXPECT_EQ(Log::logDirectory(), state / "Quillane");
    auto url = Log::urlOfLogFile();
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, state / "Quillane" / "messages.log");
    EXPECT_TRUE(std::filesystem::is_directory(state / "Quillane"));
    // The XDG base directory rules accept absolute paths only, so a relative value counts as unset
    // and the folder falls back to the one below HOME.
    setenv("XDG_STATE_HOME", "relative/path", 1);
    setenv("HOME", state.path().c_str(), 1);
    EXPECT_EQ(Log::logDirectory(), state / ".local/state/Quillane");
    unsetenv("XDG_STATE_HOME");
}

TEST(Log, AFileNamedQuillaneIsReported)
{
    TempDir state;
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    quillane::test::writeFile(state / "Quillane", { 'x' });
    quillane::Error error;
    EXPECT_FALSE(Log::urlOfLogFile(&error));
    // The message names the folder that holds the offending file, not the path of the file itself.
    EXPECT_EQ(error.description,
        "A file (not folder) with the name \"Quillane\" exists at the location\n"
            + state.path().string() + ".");
    EXPECT_EQ(error.recoverySuggestion, "All messages will be send to the system log.");
    unsetenv("XDG_STATE_HOME");
}

// Standard error is reopened for the whole process, so each launch runs in a child.
TEST(Log, StandardErrorAppendsAcrossLaunchesAndClearStartsAtZero)
{
    GTEST_FLAG_SET(death_test_style, "fast"); // the children must see this test's folder
    TempDir state;
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    const auto log = state / "Quillane" / "messages.log";
    EXPECT_EXIT(
        {
            if (!Log::openLogFile())
                std::_Exit(2);
            Log::line("first launch");
            std::fprintf(stderr, "raw stderr line\n");
            Log::closeLogFile();
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(slurp(log), "first launch\nraw stderr line\n");
    // This child exits without closeLogFile, so its line must already be in the file when
    // Log::line returns.
    EXPECT_EXIT(
        {
            if (!Log::openLogFile())
                std::_Exit(2);
            Log::line("second launch");
            std::_Exit(Log::showLogs() ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(slurp(log), "first launch\nraw stderr line\nsecond launch\n");
    // The file holds 43 bytes when it is cleared. Had the write position stayed there, the next
    // line would land behind 43 zero bytes and the comparison below would fail.
    EXPECT_EXIT(
        {
            if (!Log::openLogFile() || !Log::removeLogs())
                std::_Exit(2);
            Log::line("after clear");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(slurp(log), "after clear\n");
    unsetenv("XDG_STATE_HOME");
}

TEST(Log, ShowAndClearDoNothingWithoutALogFile)
{
    // The launches above opened the log in children only, so this process still has none open.
    EXPECT_FALSE(Log::isOpen());
    EXPECT_FALSE(Log::showLogs());
    EXPECT_FALSE(Log::removeLogs());
}

TEST(Startup, FillsTheDefaultBlockAtLaunch)
{
    // Taken before the call, so it is a true lower bound for the archive time; the upper bound
    // leaves five seconds for a slow run.
    const auto before = static_cast<quillane::core::UnixTime>(std::time(nullptr));
    Startup::applicationWillFinishLaunching();
    const auto block
        = quillane::core::NuFXAttributeBlock::decode(quillane::core::defaultExtendedAttributes());
    EXPECT_EQ(block.fileSysID, 1);
    EXPECT_EQ(block.fileSysInfo, 0x2F);
    EXPECT_EQ(block.access, 0xE3u);
    EXPECT_EQ(block.storageType, 0);
    EXPECT_EQ(block.optionListSize, 0);
    const auto archived = quillane::core::DateTimeToUNIXTime(block.archiveWhen);
    EXPECT_GE(archived, before);
    EXPECT_LE(archived, before + 5);
    for (std::size_t i = quillane::core::nufxblock::kOptionSizeOffset; i < 64; ++i)
        EXPECT_EQ(quillane::core::defaultExtendedAttributes()[i], 0) << i;
}
