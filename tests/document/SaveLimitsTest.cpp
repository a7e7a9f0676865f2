// SPDX-License-Identifier: Apache-2.0
// A save never writes an archive that cannot be read back: what a record cannot hold is
// refused before the save, naming the file, and the original stays as it was. Two saves of one
// archive never both succeed, and work files of killed saves do not pile up.

#include "DocumentFixtures.h"

#include "document/PackrillDocument.h"
#include "document/save/ReadBack.h"
#include "document/save/SaveGuard.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace quillane;
using namespace quillane::test;
using document::PackrillDocument;
namespace fs = std::filesystem;
namespace save = document::save;

namespace {

class SaveLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive_ = dir_ / "a.shk";
        makeArchive(archive_, { { "KEEP", ':', bytesOf("kept") } });
        original_ = readFile(archive_);
        Error error;
        ASSERT_TRUE(doc_.readFromURL(archive_, &error)) << error.message();
    }
    fs::path mirror() const { return fs::path(doc_.archiveInSituPath()); }

    // A file that the save takes as a record: content and a NuFX attribute block.
    static void markAsRecord(const fs::path &file, std::uint16_t optionListSize = 0)
    {
        core::PackrillArchiveItem item;
        item.fileSysID = 1;
        item.fileSysInfo = '/';
        item.access = 0xE3;
        item.archivedDateTime = 1'200'000'000;
        item.optionListSize = optionListSize;
        ASSERT_TRUE(platform::setExtendedAttribute(
            file, platform::kNuFXAttribute, item.extendedAttributes()));
    }
    void addRecordFile(const std::string &relative, const std::string &content)
    {
        const fs::path file = mirror() / relative;
        fs::create_directories(file.parent_path());
        writeFile(file, bytesOf(content));
        markAsRecord(file);
    }
    // The save fails, its error names `file`, and the archive is byte for byte the original.
    void expectRefusedNaming(const std::string &file)
    {
        Error error;
        EXPECT_FALSE(doc_.saveDocument(&error));
        EXPECT_NE(error.message().find(file), std::string::npos) << error.message();
        EXPECT_EQ(readFile(archive_), original_);
        EXPECT_EQ(recordNames(archive_), std::vector<std::string> { "KEEP" });
    }

    TempDir dir_;
    TemporaryTmpdir tmpdir_ { dir_.path() }; // before the document, which makes its mirror
    fs::path archive_;
    std::vector<unsigned char> original_;
    PackrillDocument doc_;
};

TEST_F(SaveLimits, ANameLongerThanARecordHoldsIsRefused)
{
    // Six folders of 200 bytes: a record name of 1,200 bytes, which NufxLib writes but then
    // refuses to read ("Bad thread filename len").
    std::string relative;
    for (int i = 0; i < 6; ++i)
        relative += std::string(199, static_cast<char>('a' + i)) + "/";
    relative += "LEAF";
    addRecordFile(relative, "deep");
    expectRefusedNaming("LEAF");

    // 1,024 bytes is still a name NufxLib reads back.
    fs::remove_all(mirror() / std::string(199, 'a'));
    std::string fits;
    for (int i = 0; i < 5; ++i)
        fits += std::string(199, 'f') + "/";
    fits += std::string(1024 - fits.size(), 'z');
    addRecordFile(fits, "fits");
    Error error;
    ASSERT_TRUE(doc_.saveDocument(&error)) << error.message();
    EXPECT_EQ(recordNames(archive_).size(), 2u);
}

TEST_F(SaveLimits, AForkLargerThanARecordHoldsIsRefusedWithoutReadingIt)
{
    addRecordFile("HUGE", "");
    // A hole: no disk space, and a save that read it whole would need 4 GB of memory.
    fs::resize_file(mirror() / "HUGE", (4ull << 30) + 10);
    expectRefusedNaming("HUGE");
}

TEST_F(SaveLimits, AnOptionListLongerThanARecordHoldsIsRefused)
{
    const fs::path file = mirror() / "OPTIONS";
    writeFile(file, bytesOf("x"));
    markAsRecord(file, 400);
    ASSERT_TRUE(platform::setExtendedAttribute(
        file, core::kOptionListAttribute, std::vector<std::uint8_t>(400, 7)));
    expectRefusedNaming("OPTIONS");
}

TEST_F(SaveLimits, AFileDeeperThanPathMaxFailsTheSaveNamingIt)
{
    // Made one level at a time: no path to it fits PATH_MAX.
    int folder = ::open(mirror().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    const std::string name(200, 'd');
    for (int level = 0; level < 2 * PATH_MAX / 200; ++level) {
        ASSERT_EQ(::mkdirat(folder, name.c_str(), 0700), 0);
        const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = next;
        ASSERT_GE(folder, 0);
    }
    const int file = ::openat(folder, "BURIED", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(folder);
    expectRefusedNaming(name + "/" + name); // its path, as far as the message goes
    // The document still closes: its mirror goes, however deep.
}

TEST_F(SaveLimits, TheArchiveFilesOwnAttributesStay)
{
    const char value[] = "tag";
    ASSERT_EQ(::setxattr(archive_.c_str(), "user.quillane-test", value, 3, 0), 0);
    addRecordFile("NEW", "new");
    Error error;
    ASSERT_TRUE(doc_.saveDocument(&error)) << error.message();
    char back[8] = {};
    EXPECT_EQ(::getxattr(archive_.c_str(), "user.quillane-test", back, sizeof back), 3);
    EXPECT_STREQ(back, "tag");
    EXPECT_EQ(recordNames(archive_), (std::vector<std::string> { "KEEP", "NEW" }));
}

TEST_F(SaveLimits, ASecondSaveWaitsForTheFirstThenFailsClearly)
{
    addRecordFile("NEW", "new");
    // Another program's save holds the archive's lock (a second open file is another holder).
    const int other = ::open(archive_.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    Error error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(doc_.saveDocument(&error));
    EXPECT_GE(std::chrono::steady_clock::now() - start, save::SaveGuard::kPatience);
    EXPECT_NE(error.message().find("Another program is saving this archive"), std::string::npos)
        << error.message();
    EXPECT_EQ(readFile(archive_), original_);

    // Released within the wait, the save goes ahead.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(other);
    });
    ::flock(other, LOCK_EX);
    EXPECT_TRUE(doc_.saveDocument(&error)) << error.message();
    release.join();
    EXPECT_EQ(recordNames(archive_), (std::vector<std::string> { "KEEP", "NEW" }));
}

TEST_F(SaveLimits, AnArchiveReplacedDuringTheWaitIsNotOverwritten)
{
    const int other = ::open(archive_.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    std::thread otherSave([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writeFile(dir_ / "other.shk", original_);
        fs::rename(dir_ / "other.shk", archive_);
        ::close(other);
    });
    std::string why;
    auto guard = save::SaveGuard::begin(archive_, dir_ / ".a.shk.saving-12345678", &why);
    otherSave.join();
    EXPECT_FALSE(guard);
    EXPECT_NE(why.find("replaced the archive"), std::string::npos) << why;
}

TEST_F(SaveLimits, WorkFilesOfKilledSavesAreRemovedByTheNextSaveOrOpen)
{
    const std::vector<std::string> stale
        = { ".a.shk.saving-DEADBEEF", ".a.shk.saving-DEADBEEF.Ab12Cd", ".a.shk.saving-CAFEF00D" };
    const auto plant = [&] {
        for (const auto &name : stale)
            writeFile(dir_ / name, bytesOf("copy of the archive"));
        writeFile(dir_ / ".a.shk.saving-notours", bytesOf("not a work file name"));
    };
    plant();
    addRecordFile("NEW", "new");
    Error error;
    ASSERT_TRUE(doc_.saveDocument(&error)) << error.message();
    for (const auto &name : stale)
        EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    EXPECT_TRUE(fs::exists(dir_ / ".a.shk.saving-notours"));

    plant();
    {
        // While another save holds the archive, its work files are not stale.
        const int other = ::open(archive_.c_str(), O_RDONLY);
        ASSERT_EQ(::flock(other, LOCK_EX), 0);
        PackrillDocument reopened;
        ASSERT_TRUE(reopened.readFromURL(archive_, &error)) << error.message();
        for (const auto &name : stale)
            EXPECT_TRUE(fs::exists(dir_ / name)) << name;
        ::close(other);
    }
    PackrillDocument reopened;
    ASSERT_TRUE(reopened.readFromURL(archive_, &error)) << error.message();
    for (const auto &name : stale)
        EXPECT_FALSE(fs::exists(dir_ / name)) << name;
}

TEST(ReadBack, ComparesWhatWasWrittenRecordByRecord)
{
    TempDir dir;
    const auto path = dir / "r.shk";
    makeArchive(
        path, { { "A", ':', bytesOf("four"), bytesOf("rsrc") }, { "B", ':', bytesOf("sixsix") } });
    using save::WrittenRecord;
    std::vector<std::uint16_t> formats;
    std::vector<document::StoredForks> forks;
    EXPECT_EQ(save::readBackProblem(path, { { "A", 4, 4 }, { "B", 6, 0 } }, &formats, &forks),
        std::nullopt);
    ASSERT_EQ(formats.size(), 2u);
    ASSERT_EQ(forks.size(), 2u);
    EXPECT_EQ(forks[0].dataSize, 4u);
    EXPECT_EQ(forks[0].resourceSize, 4u);
    EXPECT_EQ(forks[1].dataSize, 6u);
    EXPECT_EQ(forks[1].resourceSize, 0u);
    for (const std::vector<WrittenRecord> &wrong : { std::vector<WrittenRecord> { { "A", 4, 4 } },
             { { "A", 4, 4 }, { "B", 6, 1 } }, { { "A", 5, 4 }, { "B", 6, 0 } } })
        EXPECT_TRUE(save::readBackProblem(path, wrong));

    // Archives that do not read back at all.
    const auto good = readFile(path);
    const std::vector<std::pair<const char *, std::function<void(std::vector<std::uint8_t> &)>>>
        damages = {
            { "cut short", [](auto &bytes) { bytes.resize(bytes.size() / 2); } },
            { "the master header's CRC", [](auto &bytes) { bytes[6] ^= 0xFF; } },
            // The first record header follows the 48-byte master header; its CRC after "NuFX".
            { "the first record header's CRC", [](auto &bytes) { bytes[48 + 4] ^= 0xFF; } },
        };
    for (const auto &[what, damage] : damages) {
        SCOPED_TRACE(what);
        auto bytes = good;
        damage(bytes);
        writeFile(dir / "bad.shk", bytes);
        const auto bad = save::readBackProblem(dir / "bad.shk", { { "A", 4, 4 }, { "B", 6, 0 } });
        ASSERT_TRUE(bad);
        EXPECT_NE(bad->find("read back"), std::string::npos) << *bad;
    }
}

} // namespace
