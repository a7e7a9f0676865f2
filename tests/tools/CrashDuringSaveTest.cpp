// SPDX-License-Identifier: Apache-2.0
// A save killed at any moment leaves the old archive or the new one, complete, never a damaged
// one: the save writes a new file beside the archive and renames it over the old one at the end.
#include "archive/PackrillArchive.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

// A few megabytes of records, partly compressible, so that a save takes long enough to be hit
// in many places.
void makeLargeArchive(const fs::path &path, int records, std::uint32_t seed)
{
    Error error;
    auto archive = archive::PackrillArchive::create(path, &error);
    ASSERT_TRUE(archive) << error.message();
    std::mt19937 random(seed);
    for (int i = 0; i < records; ++i) {
        std::vector<std::uint8_t> data(20000 + random() % 40000);
        for (std::size_t k = 0; k < data.size(); ++k)
            data[k] = (i % 2) ? static_cast<std::uint8_t>(random())
                              : static_cast<std::uint8_t>("ABCDEFGH"[k % 8]);
        core::PackrillArchiveItem item;
        item.fileName = "DIR" + std::to_string(i % 7) + ":FILE" + std::to_string(i);
        item.fileSysID = 1;
        item.fileSysInfo = ':';
        item.separator = ":";
        item.access = 0xE3;
        item.fileType = 0x06;
        item.auxType = 0x2000;
        item.storageType = 2;
        item.modificationDateTime = 1'000'000'000 + i;
        item.creationDateTime = 1'000'000'000;
        item.archivedDateTime = 1'000'000'000;
        ASSERT_TRUE(archive->addItemWithForks(item, data, std::nullopt, &error)) << error.message();
    }
    ASSERT_TRUE(archive->flush(&error)) << error.message();
}

// The record names of a complete, readable archive (every fork extracts), or nothing.
std::optional<std::vector<std::string>> completeArchive(const fs::path &path)
{
    Error error;
    auto archive = archive::PackrillArchive::openReadOnly(path, &error);
    if (!archive || !archive->readArchive(&error))
        return std::nullopt;
    auto items = archive->items(&error);
    if (!items)
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto &item : *items) {
        auto data = archive->contentsOfDataForkForItem(item);
        if (!data || data->size() != item.dataForkUncompressedSize)
            return std::nullopt;
        names.push_back(item.fileName);
    }
    return names;
}

// Starts argv, kills it after delay and waits for it; false when it could not start.
bool killedAfter(const std::vector<std::string> &argv, std::chrono::microseconds delay)
{
    const auto pid = spawn(argv, { -1, -1, -1 });
    if (!pid)
        return false;
    std::this_thread::sleep_for(delay);
    kill(*pid, SIGKILL);
    waitForExit(*pid);
    return true;
}

// After a kill: nulib2 still tests the archive, and what the save left beside it is hidden,
// never the archive's own name (it is removed for the next round).
void checkAfterKill(const fs::path &dir, const fs::path &archive, int round)
{
    if (onPath("nulib2")) {
        EXPECT_EQ(run({ "nulib2", "-i", archive.string() }).exitCode, 0) << "round " << round;
    }
    for (const auto &entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == archive.filename().string() || name == "scratch.shk" || name == "Quillane")
            continue;
        EXPECT_EQ(name[0], '.') << name;
        fs::remove(entry.path());
    }
}

TEST(CrashDuringSave, KilledSavesLeaveTheOldOrTheNewArchive)
{
    const std::string tool = binaryPath("quillane-tool").string();
    TempDir dir;
    const fs::path archivePath = dir / "big.shk";
    makeLargeArchive(archivePath, 120, 7);
    const auto oldNames = completeArchive(archivePath);
    ASSERT_TRUE(oldNames);

    setenv("TMPDIR", dir.path().c_str(), 1);
    const CommandResult opened = run({ tool, "open", archivePath.string() });
    unsetenv("TMPDIR");
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    const fs::path mirror = opened.out.substr(0, opened.out.find('\n'));
    ASSERT_TRUE(fs::is_directory(mirror));
    // The new archive differs from the old one: one file fewer, so either is told apart.
    fs::remove(mirror / "DIR0" / "FILE0");
    std::vector<std::string> newNames(oldNames->begin() + 1, oldNames->end());

    // How long one whole save takes here, to spread the kills over it.
    const fs::path scratch = dir / "scratch.shk";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(
        run({ tool, "save", mirror.string(), scratch.string(), "--compression", "3" }).exitCode, 0);
    const auto full = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(completeArchive(scratch), newNames);

    std::mt19937 random(42);
    int sawOld = 0, sawNew = 0;
    // Saves in the slower compressions, or on a busy machine, can take far longer than the
    // measured one, so that every kill lands on one side. After 40 rounds, more rounds aim at
    // the outcome not yet seen.
    for (int round = 0; round < 80 && (round < 40 || sawOld == 0 || sawNew == 0); ++round) {
        const double reach = round < 40 ? 1.2 : (sawNew == 0 ? 4.0 : 0.3);
        const auto delay = std::chrono::microseconds(
            random() % static_cast<std::uint64_t>(static_cast<double>(full.count()) * reach + 1));
        // Every other round without the open state: nothing is kept from the old archive, and
        // the records are written in parts on several threads, then joined.
        if (round % 2 == 1)
            fs::remove(mirror / ".QuillaneOpenState");
        ASSERT_TRUE(killedAfter({ tool, "save", mirror.string(), archivePath.string(),
                                    "--compression", std::to_string(round % 8) },
            delay));

        const auto names = completeArchive(archivePath);
        ASSERT_TRUE(names) << "round " << round << ": the archive is damaged after a kill at "
                           << delay.count() << " us";
        if (*names == *oldNames) {
            ++sawOld;
        } else {
            ASSERT_EQ(*names, newNames) << "round " << round;
            ++sawNew;
            // Put the old archive back, so that later rounds can be told apart again.
            makeLargeArchive(dir / "restore.shk", 120, 7);
            fs::rename(dir / "restore.shk", archivePath);
        }
        checkAfterKill(dir.path(), archivePath, round);
    }
    // Both outcomes were reached, so the kills did land before and after the replacement.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
    fs::remove_all(mirror);
}

// The same for a save that copies the untouched records as they are: the mirror comes fresh
// from the archive each round, one file is removed, and the save (in the archive's own
// compression, so that every other record is kept) is killed.
TEST(CrashDuringSave, KilledIncrementalSavesLeaveTheOldOrTheNewArchive)
{
    const std::string tool = binaryPath("quillane-tool").string();
    TempDir dir;
    const fs::path archivePath = dir / "big.shk";
    const auto freshMirror = [&]() -> fs::path {
        makeLargeArchive(dir / "restore.shk", 120, 7);
        fs::rename(dir / "restore.shk", archivePath);
        setenv("TMPDIR", dir.path().c_str(), 1);
        const CommandResult opened = run({ tool, "open", archivePath.string() });
        unsetenv("TMPDIR");
        EXPECT_EQ(opened.exitCode, 0) << opened.err;
        const fs::path mirror = opened.out.substr(0, opened.out.find('\n'));
        fs::remove(mirror / "DIR0" / "FILE0");
        return mirror;
    };
    fs::path mirror = freshMirror();
    const auto oldNames = completeArchive(archivePath);
    ASSERT_TRUE(oldNames);
    std::vector<std::string> newNames(oldNames->begin() + 1, oldNames->end());

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(
        run({ tool, "save", mirror.string(), archivePath.string(), "--compression", "3" }).exitCode,
        0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(completeArchive(archivePath), newNames);

    std::mt19937 random(15);
    int sawOld = 0, sawNew = 0;
    // After 24 rounds (a busy machine can make every kill land on one side), more rounds aim
    // at the outcome not yet seen.
    for (int round = 0; round < 48 && (round < 24 || sawOld == 0 || sawNew == 0); ++round) {
        fs::remove_all(mirror);
        mirror = freshMirror();
        const double reach = round < 24 ? 1.2 : (sawNew == 0 ? 4.0 : 0.3);
        const auto delay = std::chrono::microseconds(
            random() % static_cast<std::uint64_t>(static_cast<double>(whole.count()) * reach + 1));
        ASSERT_TRUE(killedAfter(
            { tool, "save", mirror.string(), archivePath.string(), "--compression", "3" }, delay));
        const auto names = completeArchive(archivePath);
        ASSERT_TRUE(names) << "round " << round << ": the archive is damaged after a kill at "
                           << delay.count() << " us";
        if (*names == *oldNames) {
            ++sawOld;
        } else {
            ASSERT_EQ(*names, newNames) << "round " << round;
            ++sawNew;
        }
        checkAfterKill(dir.path(), archivePath, round);
    }
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
    fs::remove_all(mirror);
}

// The record names and modification dates of a complete, readable archive, or nothing.
std::optional<std::vector<std::pair<std::string, std::int64_t>>> namesAndDates(const fs::path &path)
{
    if (!completeArchive(path))
        return std::nullopt;
    Error error;
    auto archive = archive::PackrillArchive::openReadOnly(path, &error);
    if (!archive || !archive->readArchive(&error))
        return std::nullopt;
    auto items = archive->items(&error);
    if (!items)
        return std::nullopt;
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto &item : *items)
        out.emplace_back(item.fileName, item.modificationDateTime);
    return out;
}

// A save written into the archive's own file (one record's date changed, or one file added)
// killed at any moment leaves the old archive or the new one, whole, and nothing beside it but
// hidden work files.
TEST(CrashDuringSave, KilledSavesInPlaceLeaveTheOldOrTheNewArchive)
{
    const std::string tool = binaryPath("quillane-tool").string();
    struct Change {
        const char *what;
        std::function<void(const fs::path &mirror)> apply;
    };
    const std::vector<Change> changes = {
        { "a date",
            [](const fs::path &mirror) {
                const struct timeval times[2] = { { 1'000'000'000, 0 }, { 1'000'000'000, 0 } };
                ASSERT_EQ(::utimes((mirror / "DIR3" / "FILE3").c_str(), times), 0);
            } },
        { "a new file",
            [](const fs::path &mirror) {
                fs::copy_file(mirror / "DIR3" / "FILE3", mirror / "DIR3" / "ADDED");
                const auto block = platform::getExtendedAttribute(
                    mirror / "DIR3" / "FILE3", platform::kNuFXAttribute);
                ASSERT_TRUE(block);
                ASSERT_TRUE(platform::setExtendedAttribute(
                    mirror / "DIR3" / "ADDED", platform::kNuFXAttribute, *block));
                // Its date is its record's: the same in every round.
                const struct timeval times[2] = { { 1'100'000'000, 0 }, { 1'100'000'000, 0 } };
                ASSERT_EQ(::utimes((mirror / "DIR3" / "ADDED").c_str(), times), 0);
            } },
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        TempDir dir;
        const fs::path archivePath = dir / "big.shk";
        const auto changedMirror = [&]() -> fs::path {
            makeLargeArchive(dir / "restore.shk", 120, 7);
            fs::rename(dir / "restore.shk", archivePath);
            setenv("TMPDIR", dir.path().c_str(), 1);
            const CommandResult opened = run({ tool, "open", archivePath.string() });
            unsetenv("TMPDIR");
            EXPECT_EQ(opened.exitCode, 0) << opened.err;
            const fs::path mirror = opened.out.substr(0, opened.out.find('\n'));
            change.apply(mirror);
            return mirror;
        };
        fs::path mirror = changedMirror();
        const auto oldState = namesAndDates(archivePath);
        ASSERT_TRUE(oldState);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(run({ tool, "save", mirror.string(), archivePath.string(), "--compression", "3" })
                      .exitCode,
            0);
        const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        const auto newState = namesAndDates(archivePath);
        ASSERT_TRUE(newState);
        ASSERT_NE(*newState, *oldState);

        std::mt19937 random(29);
        int sawOld = 0, sawNew = 0;
        for (int round = 0; round < 40 && (round < 16 || sawOld == 0 || sawNew == 0); ++round) {
            fs::remove_all(mirror);
            mirror = changedMirror();
            const struct stat before = [&] {
                struct stat info { };
                ::stat(archivePath.c_str(), &info);
                return info;
            }();
            // After 16 rounds, aim at the outcome not yet seen.
            const double reach = round < 16 ? 1.5 : (sawNew == 0 ? 4.0 : 0.3);
            const auto delay = std::chrono::microseconds(random()
                % static_cast<std::uint64_t>(static_cast<double>(whole.count()) * reach + 1));
            ASSERT_TRUE(killedAfter(
                { tool, "save", mirror.string(), archivePath.string(), "--compression", "3" },
                delay));
            const auto state = namesAndDates(archivePath);
            ASSERT_TRUE(state) << "round " << round << ": the archive is damaged after a kill at "
                               << delay.count() << " us";
            if (*state == *oldState) {
                ++sawOld;
            } else {
                ASSERT_EQ(*state, *newState) << "round " << round;
                ++sawNew;
            }
            // Written in place: the file is the same one.
            struct stat after { };
            ASSERT_EQ(::stat(archivePath.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "round " << round;
            checkAfterKill(dir.path(), archivePath, round);
        }
        EXPECT_GT(sawOld, 0);
        EXPECT_GT(sawNew, 0);
        fs::remove_all(mirror);
    }
}

} // namespace
} // namespace quillane::test
