// SPDX-License-Identifier: Apache-2.0
// The work area and its mirrors at the host's limits: long record names, mirrors that go with
// their documents, folders of programs that are gone, an unusable TMPDIR, a stopped open.

#include "DocumentFixtures.h"

#include "document/PackrillDocument.h"
#include "document/WorkArea.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

using namespace quillane;
using namespace quillane::test;
using document::PackrillDocument;
using document::WorkArea;
namespace fs = std::filesystem;

namespace {

class WorkLimits : public ::testing::Test {
protected:
    fs::path area() const { return dir_ / "Quillane"; }
    static fs::path ownerFile(const fs::path &folder)
    {
        return folder.parent_path() / ("." + folder.filename().string() + ".owner");
    }

    test::TempDir dir_;
    TemporaryTmpdir tmpdir_ { dir_.path() };
};

TEST_F(WorkLimits, LongRecordNamesOpenAndComeBackOnSave)
{
    const std::string shared(252, 'S');
    const std::vector<std::string> names = {
        std::string(254, 'A'),
        std::string(255, 'B'),
        std::string(300, 'C'),
        shared + "-one",
        shared + "-two",
        "DIR:" + std::string(253, 'D'),
        "DIR:" + std::string(253, 'D'), // the same long name twice: a numbered variant
        std::string(260, 'F') + ":INSIDE",
    };
    std::vector<RecordSpec> specs;
    for (const auto &name : names) {
        RecordSpec spec { name };
        spec.data = bytesOf("data of " + name.substr(0, 8));
        spec.resource = bytesOf("resource"); // a companion beside every file
        specs.push_back(spec);
    }
    const auto archive = dir_ / "long.shk";
    makeArchive(archive, specs);

    PackrillDocument doc;
    Error error;
    ASSERT_TRUE(doc.readFromURL(archive, &error)) << error.message();
    std::size_t files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(doc.archiveInSituPath())) {
        EXPECT_LE(entry.path().filename().string().size(), 255u) << entry.path();
        const auto name = entry.path().filename().string();
        if (entry.is_regular_file() && name.rfind("._", 0) != 0 && name[0] != '.')
            ++files;
    }
    EXPECT_EQ(files, names.size());

    ASSERT_TRUE(doc.saveDocument(&error)) << error.message();
    EXPECT_EQ(recordNames(archive), names);
    const auto back = readBack(archive);
    ASSERT_EQ(back.size(), names.size());
    for (const auto &record : back)
        EXPECT_EQ(record.resource, bytesOf("resource")) << record.item.fileName;
}

TEST_F(WorkLimits, AMirrorGoesWithItsDocumentUnlessKept)
{
    const auto archive = dir_ / "a.shk";
    makeArchive(archive, { { "A", ':', bytesOf("x") } });
    fs::path removed;
    fs::path kept;
    {
        PackrillDocument doc;
        Error error;
        ASSERT_TRUE(doc.readFromURL(archive, &error)) << error.message();
        removed = fs::path(doc.archiveInSituPath()).parent_path();
        EXPECT_TRUE(fs::exists(removed / "A"));
        EXPECT_TRUE(fs::exists(ownerFile(removed)));
    }
    EXPECT_FALSE(fs::exists(removed));
    EXPECT_FALSE(fs::exists(ownerFile(removed)));
    {
        PackrillDocument doc;
        Error error;
        ASSERT_TRUE(doc.readFromURL(archive, &error)) << error.message();
        doc.keepMirror();
        kept = fs::path(doc.archiveInSituPath()).parent_path();
    }
    EXPECT_TRUE(fs::exists(kept / "A"));
    EXPECT_FALSE(fs::exists(ownerFile(kept)));
    {
        // A document over a mirror made earlier never removes it.
        PackrillDocument doc(kept);
    }
    EXPECT_TRUE(fs::exists(kept / "A"));
    {
        PackrillDocument doc;
        const fs::path failed = fs::path(doc.archiveInSituPath()).parent_path();
        Error error;
        writeFile(dir_ / "junk.shk", bytesOf(std::string(200, 'j')));
        EXPECT_FALSE(doc.readFromURL(dir_ / "junk.shk", &error));
        removed = failed;
    }
    EXPECT_FALSE(fs::exists(removed));
}

TEST_F(WorkLimits, FoldersOfProgramsThatAreGoneAreSweptOthersStay)
{
    PackrillDocument live; // its owner file is locked by this process
    ASSERT_TRUE(live.hasMirror());
    const fs::path liveFolder = fs::path(live.archiveInSituPath()).parent_path();

    // A folder whose owner file nobody locks: its program is gone.
    const fs::path dead = area() / "DEAD-FOLDER";
    fs::create_directories(dead / "deep" / "er");
    writeFile(dead / "deep" / "er" / "file", bytesOf("left behind"));
    writeFile(area() / ".DEAD-FOLDER.owner", {});
    // A folder that a live process (a child here) holds.
    const fs::path held = area() / "HELD-FOLDER";
    fs::create_directories(held);
    writeFile(area() / ".HELD-FOLDER.owner", {});
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int lock = ::open((area() / ".HELD-FOLDER.owner").c_str(), O_RDWR);
        ::flock(lock, LOCK_EX);
        ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // A folder without an owner file: not known to be anybody's, so it stays.
    fs::create_directories(area() / "UNKNOWN");

    EXPECT_EQ(WorkArea::removeAbandonedWorkDirectories(), 1u);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(area() / ".DEAD-FOLDER.owner"));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(liveFolder));
    EXPECT_TRUE(fs::exists(area() / "UNKNOWN"));
    // Its holder gone, the next sweep takes it.
    EXPECT_EQ(WorkArea::removeAbandonedWorkDirectories(), 1u);
    EXPECT_FALSE(fs::exists(held));
}

// Removal that does not wait: the folder's name is free (or the folder empty) at once, what it
// held goes on the background thread, and only then its owner file; a sweep can run there too.
TEST_F(WorkLimits, RemovalsInTheBackgroundFreeTheFolderAtOnceAndFinishLater)
{
    const auto fill = [](const fs::path &folder) {
        for (int i = 0; i < 40; ++i) {
            const fs::path file = folder / ("F" + std::to_string(i % 4))
                / ("G" + std::to_string(i % 7)) / ("file" + std::to_string(i));
            fs::create_directories(file.parent_path());
            writeFile(file, bytesOf("some bytes"));
        }
    };
    const auto areaEntries = [&] {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(area()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    PackrillDocument kept;
    const fs::path keptFolder = fs::path(kept.archiveInSituPath()).parent_path();
    fill(keptFolder);
    ASSERT_TRUE(WorkArea::emptyWorkDirectoryInBackground(keptFolder));
    EXPECT_TRUE(fs::is_directory(keptFolder));
    EXPECT_TRUE(fs::is_empty(keptFolder));
    fs::path removed;
    {
        PackrillDocument gone;
        removed = fs::path(gone.archiveInSituPath()).parent_path();
        fill(removed);
        gone.removeMirrorInBackground();
        EXPECT_FALSE(fs::exists(removed)) << "the name is free at once";
        EXPECT_FALSE(fs::exists(ownerFile(removed)));
    }
    // A folder whose program is gone, swept on the same thread.
    fill(area() / "DEAD-FOLDER");
    writeFile(area() / ".DEAD-FOLDER.owner", {});
    WorkArea::removeAbandonedWorkDirectoriesInBackground();

    ASSERT_TRUE(WorkArea::waitForBackgroundRemovals(std::chrono::seconds(30)));
    const std::string name = keptFolder.filename().string();
    EXPECT_EQ(areaEntries(), (std::vector<std::string> { "." + name + ".owner", name }))
        << "only the emptied folder and its owner file are left";
    EXPECT_TRUE(fs::is_empty(keptFolder));
    // The emptied folder is still the document's: it goes with it.
    fill(keptFolder);
}

// Folders made before owner files existed: taken only when they carry one of our names, have
// neither an owner file nor a kept mark, nothing in them changed for the given age, and no
// Quillane application runs (it might be an older one, still using its mirror).
TEST_F(WorkLimits, FoldersFromBeforeOwnerFilesGoOnlyWhenOursAndLongUnchanged)
{
    const fs::path older = area() / "0C0FFEE0-1111-2222-3333-444455556666";
    fs::create_directories(older / "GAMES");
    writeFile(older / "GAMES" / "ZORK", bytesOf("zork"));
    writeFile(older / ".QuillaneRecordOrder", bytesOf("GAMES/ZORK"));
    const auto kept = WorkArea::uniqueDirectoryInApplicationWorkDirectory();
    ASSERT_TRUE(kept);
    writeFile(*kept / "KEPT", bytesOf("kept"));
    WorkArea::releaseWorkDirectory(*kept); // as quillane-tool open hands its mirror over
    EXPECT_TRUE(fs::exists(*kept / ".QuillaneKept"));
    EXPECT_FALSE(fs::exists(area() / ("." + kept->filename().string() + ".owner")));
    fs::create_directories(area() / "NOT-A-NAME-OF-OURS");
    // A link under one of our names leads elsewhere: neither it nor its target is touched.
    fs::create_directories(dir_ / "elsewhere");
    writeFile(dir_ / "elsewhere" / "precious", bytesOf("precious"));
    fs::create_directory_symlink(
        dir_ / "elsewhere", area() / "ABCDEF01-2345-6789-ABCD-EF0123456789");
    PackrillDocument live; // owned and locked by this process
    ASSERT_TRUE(live.hasMirror());

    const WorkArea::OlderFolders anHour { std::chrono::hours(1), true };
    EXPECT_EQ(WorkArea::removeAbandonedWorkDirectories(anHour), 0u); // all changed just now
    EXPECT_TRUE(fs::exists(older / "GAMES" / "ZORK"));

    // A Quillane application (a program of that name) running: the older folders wait.
    const fs::path program = dir_ / "bin" / "quillane";
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sleep", program);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(program.c_str(), "quillane", "30", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 200 && !WorkArea::otherProcessRuns("quillane"); ++i)
        ::usleep(10'000);
    ASSERT_TRUE(WorkArea::otherProcessRuns("quillane"));
    ::usleep(20'000); // past the last change time
    const WorkArea::OlderFolders any { std::chrono::seconds(0), false };
    EXPECT_EQ(WorkArea::removeAbandonedWorkDirectories(any), 0u);
    EXPECT_TRUE(fs::exists(older));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    const WorkArea::OlderFolders evenWhileOneRuns { std::chrono::seconds(0), true };
    EXPECT_EQ(WorkArea::removeAbandonedWorkDirectories(evenWhileOneRuns), 1u);
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(fs::exists(*kept / "KEPT"));
    EXPECT_TRUE(fs::exists(area() / "NOT-A-NAME-OF-OURS"));
    EXPECT_TRUE(fs::is_symlink(area() / "ABCDEF01-2345-6789-ABCD-EF0123456789"));
    EXPECT_EQ(readFile(dir_ / "elsewhere" / "precious"), bytesOf("precious"));
    EXPECT_TRUE(fs::exists(live.archiveInSituPath()));
}

TEST(WorkAreaProcesses, AProgramIsFoundByItsFileNameOnlyWhileItRuns)
{
    TempDir dir;
    const std::string name = "qprobe-" + std::to_string(::getpid());
    const fs::path program = dir / name;
    fs::copy_file("/bin/sleep", program);
    EXPECT_FALSE(WorkArea::otherProcessRuns(name));
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(program.c_str(), name.c_str(), "30", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    bool seen = false;
    for (int i = 0; i < 200 && !seen; ++i) {
        seen = WorkArea::otherProcessRuns(name);
        if (!seen)
            ::usleep(10'000);
    }
    EXPECT_TRUE(seen);
    // Replaced on disk while it runs (an update): still found.
    fs::remove(program);
    EXPECT_TRUE(WorkArea::otherProcessRuns(name));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(WorkArea::otherProcessRuns(name));
}

TEST_F(WorkLimits, AnUnusableTmpdirFallsBackToTmp)
{
    for (const char *value : { "/nonexistent/folder", "relative/folder", "", "." }) {
        setenv("TMPDIR", value, 1);
        EXPECT_EQ(WorkArea::temporaryDirectory(), fs::path("/tmp")) << value;
        EXPECT_TRUE(WorkArea::applicationWorkDirectory().is_absolute()) << value;
    }
    writeFile(dir_ / "file", {});
    setenv("TMPDIR", (dir_ / "file").c_str(), 1);
    EXPECT_EQ(WorkArea::temporaryDirectory(), fs::path("/tmp"));
    unsetenv("TMPDIR");
    EXPECT_EQ(WorkArea::temporaryDirectory(), fs::path("/tmp"));
    setenv("TMPDIR", dir_.path().c_str(), 1);
    EXPECT_EQ(WorkArea::applicationWorkDirectory(), area());
}

TEST_F(WorkLimits, ALinkInThePlaceOfTheWorkAreaIsRefusedAndLeftAlone)
{
    fs::create_directory(dir_ / "elsewhere");
    fs::create_directory_symlink(dir_ / "elsewhere", area());
    EXPECT_FALSE(WorkArea::uniqueDirectoryInApplicationWorkDirectory());
    EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
}

TEST_F(WorkLimits, AStoppedOpenLeavesNoMirror)
{
    GTEST_FLAG_SET(death_test_style, "fast"); // the child must see this test's folder
    const auto archive = dir_ / "a.shk";
    makeArchive(archive, { { "A", ':', bytesOf("x") }, { "B", ':', bytesOf("y") } });
    const auto told = dir_ / "mirror-path";
    EXPECT_EXIT(
        {
            PackrillDocument doc;
            Error error;
            doc.readFromURL(archive, &error);
            std::ofstream(told) << fs::path(doc.archiveInSituPath()).parent_path().string();
            std::raise(SIGTERM);
        },
        testing::KilledBySignal(SIGTERM), "");
    std::ifstream in(told);
    std::string mirror;
    std::getline(in, mirror);
    ASSERT_FALSE(mirror.empty());
    EXPECT_FALSE(fs::exists(mirror));
    // Its owner file stays until the next sweep, which finds it unlocked.
    EXPECT_EQ(WorkArea::removeAbandonedWorkDirectories(), 1u);
    EXPECT_TRUE(fs::is_empty(area()));
}

} // namespace
