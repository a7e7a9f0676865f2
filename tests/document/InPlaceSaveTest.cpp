// SPDX-License-Identifier: Apache-2.0
// A save after one small change writes only that change into the archive's own file: one
// record's attributes in its header, or new records after the last one. Whatever else changed
// (a fork, even one of the same size; a comment; two records; a record and a new one) is
// rebuilt beside the archive. Either way the result is what a full save of the mirror gives.
#include "DocumentFixtures.h"
#include "archive/ArchiveJoin.h"
#include "document/MirrorAttributes.h"
#include "document/PackrillDocument.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <functional>

using namespace quillane;
using namespace quillane::test;
using document::PackrillDocument;
namespace fs = std::filesystem;

namespace {

ino_t inodeOf(const fs::path &path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Sets a file's modification time (and so its stamp), content untouched.
void setTime(const fs::path &file, long seconds)
{
    const struct timeval times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
}

std::vector<RecordRead> byName(std::vector<RecordRead> records)
{
    std::sort(records.begin(), records.end(),
        [](const auto &a, const auto &b) { return a.item.fileName < b.item.fileName; });
    return records;
}

class InPlaceSaveTest : public ::testing::Test {
protected:
    fs::path path(const std::string &name) const { return dir_ / name; }

    std::unique_ptr<PackrillDocument> open(const fs::path &archive)
    {
        auto doc = std::make_unique<PackrillDocument>();
        Error error;
        EXPECT_TRUE(doc->readFromURL(archive, &error)) << error.message();
        return doc;
    }

    // A new mirror file with the block a drop gives it.
    static void addFile(const fs::path &mirror, const std::string &name, const std::string &text)
    {
        writeFile(mirror / name, bytesOf(text));
        core::PackrillArchiveItem item;
        item.fileSysID = 1;
        item.fileSysInfo = ':';
        item.access = 0xE3;
        item.archivedDateTime = 1'200'000'000;
        ASSERT_TRUE(platform::setExtendedAttribute(
            mirror / name, platform::kNuFXAttribute, item.extendedAttributes()));
    }

    static void setType(const fs::path &file, std::uint32_t typeCode)
    {
        auto attributes = platform::fileAttributes(file);
        ASSERT_TRUE(attributes);
        attributes->hfsTypeCode = typeCode;
        attributes->hfsCreatorCode = core::kCreatorPdos;
        ASSERT_TRUE(platform::setFileAttributes(file, *attributes));
    }

    TempDir dir_;
    TemporaryTmpdir tmpdir_ { dir_.path() };
};

TEST_F(InPlaceSaveTest, OneChangeIsWrittenInPlaceAndEveryOtherChangeIsRebuilt)
{
    struct Case {
        const char *what;
        std::function<void(const fs::path &mirror)> change;
        bool inPlace;
        // Checked on the saved archive's records, by name.
        std::function<void(const std::vector<RecordRead> &)> check = {};
    };
    const std::vector<Case> cases = {
        { "a date", [](const fs::path &m) { setTime(m / "B", 1'000'000'000); }, true,
            [](const auto &records) {
                EXPECT_EQ(records[1].item.modificationDateTime, 1'000'000'000);
            } },
        { "a file type", [](const fs::path &m) { setType(m / "B", 0x70060800); }, true,
            [](const auto &records) { EXPECT_EQ(records[1].item.fileType, 0x06u); } },
        { "one file added", [](const fs::path &m) { addFile(m, "F", "a new file"); }, true,
            [](const auto &records) {
                ASSERT_EQ(records.size(), 5u);
                EXPECT_EQ(records[4].data, bytesOf("a new file"));
            } },
        { "two files added",
            [](const fs::path &m) {
                addFile(m, "F", "a new file");
                addFile(m, "G", "another new file");
            },
            true,
            [](const auto &records) {
                ASSERT_EQ(records.size(), 6u);
                EXPECT_EQ(records[4].data, bytesOf("a new file"));
                EXPECT_EQ(records[5].data, bytesOf("another new file"));
            } },
        { "nothing", [](const fs::path &) {}, true },
        // Same length, and the old time put back: only the digest tells.
        { "a fork of the same size",
            [](const fs::path &m) {
                struct stat before { };
                ASSERT_EQ(::stat((m / "B").c_str(), &before), 0);
                writeFile(m / "B", bytesOf(std::string(3000, 'Z') + "B"));
                setTime(m / "B", before.st_mtim.tv_sec);
            },
            false,
            [](const auto &records) {
                EXPECT_EQ(records[1].data, bytesOf(std::string(3000, 'Z') + "B"));
            } },
        { "a resource fork",
            [](const fs::path &m) {
                ASSERT_TRUE(platform::setExtendedAttribute(
                    m / "C", platform::kResourceForkAttribute, bytesOf("fork of D")));
            },
            false,
            [](const auto &records) { EXPECT_EQ(records[2].resource, bytesOf("fork of D")); } },
        { "a comment",
            [](const fs::path &m) {
                ASSERT_TRUE(document::writeCommentAttribute(m / "A", { "new words", 40 }));
            },
            false,
            [](const auto &records) {
                ASSERT_TRUE(records[0].comment);
                EXPECT_EQ(records[0].comment->text, "new words");
            } },
        { "two records' attributes",
            [](const fs::path &m) {
                setType(m / "A", 0x70060800);
                setType(m / "B", 0x70060800);
            },
            false,
            [](const auto &records) {
                EXPECT_EQ(records[0].item.fileType, 0x06u);
                EXPECT_EQ(records[1].item.fileType, 0x06u);
            } },
        { "an attribute and a new file",
            [](const fs::path &m) {
                setType(m / "B", 0x70060800);
                addFile(m, "F", "a new file");
            },
            false,
            [](const auto &records) {
                ASSERT_EQ(records.size(), 5u);
                EXPECT_EQ(records[1].item.fileType, 0x06u);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RecordSpec> specs;
        for (const char *name : { "A", "B", "C", "D" })
            specs.push_back({ name, ':', bytesOf(std::string(3000, name[0]) + name) });
        specs[0].comment = archive::RecordComment { "old words", 40 };
        specs[3].resource = bytesOf("fork of D");
        const fs::path archive = path("in.shk");
        fs::remove(archive);
        makeArchive(archive, specs);
        const auto oldBytes = readFile(archive);
        const ino_t oldInode = inodeOf(archive);

        auto doc = open(archive);
        const fs::path mirror(doc->archiveInSituPath());
        c.change(mirror);
        Error error;
        ASSERT_TRUE(doc->saveDocument(0, &error)) << error.message();
        EXPECT_EQ(inodeOf(archive) == oldInode, c.inPlace);
        const auto newBytes = readFile(archive);
        if (c.inPlace) {
            // Every record that did not change is where it was, byte for byte.
            ASSERT_GE(newBytes.size(), oldBytes.size());
            std::size_t differing = 0;
            for (std::size_t i = 48; i < oldBytes.size(); ++i)
                differing += oldBytes[i] != newBytes[i];
            EXPECT_LT(differing, 40u);
        }
        const auto saved = byName(readBack(archive));
        if (c.check)
            c.check(saved);
        // What the window is told of how each record is stored, the new ones among them.
        doc->adoptSavedForks();
        EXPECT_EQ(doc->storedForks().size(), saved.size());
        for (const auto &record : saved) {
            const auto forks = doc->storedForks().find(record.item.fileName);
            ASSERT_NE(forks, doc->storedForks().end()) << record.item.fileName;
            EXPECT_EQ(forks->second.dataSize, record.data.size()) << record.item.fileName;
        }

        // A full save of the same mirror elsewhere holds the same.
        doc->setOriginalURL(path("full.shk"));
        fs::remove(path("full.shk"));
        ASSERT_TRUE(doc->saveDocument(0, &error)) << error.message();
        const auto full = byName(readBack(path("full.shk")));
        ASSERT_EQ(saved.size(), full.size());
        for (std::size_t i = 0; i < full.size(); ++i) {
            SCOPED_TRACE(full[i].item.fileName);
            EXPECT_EQ(saved[i].item.fileName, full[i].item.fileName);
            EXPECT_EQ(saved[i].data, full[i].data);
            EXPECT_EQ(saved[i].resource, full[i].resource);
            EXPECT_EQ(saved[i].item.fileType, full[i].item.fileType);
            EXPECT_EQ(saved[i].item.auxType, full[i].item.auxType);
            EXPECT_EQ(saved[i].item.access, full[i].item.access);
            EXPECT_EQ(saved[i].item.modificationDateTime, full[i].item.modificationDateTime);
            EXPECT_EQ(saved[i].item.creationDateTime, full[i].item.creationDateTime);
            EXPECT_EQ(saved[i].comment.has_value(), full[i].comment.has_value());
        }
        if (onPath("nulib2")) {
            for (const fs::path &file : { archive, path("full.shk") }) {
                EXPECT_EQ(run({ "nulib2", "-v", file.string() }).exitCode, 0);
                EXPECT_EQ(run({ "nulib2", "-i", file.string() }).exitCode, 0);
            }
            const fs::path inTree = path("x-in"), fullTree = path("x-full");
            fs::remove_all(inTree);
            fs::remove_all(fullTree);
            fs::create_directories(inTree);
            fs::create_directories(fullTree);
            EXPECT_EQ(run({ "sh", "-c",
                              "cd '" + inTree.string() + "' && nulib2 -xe '" + archive.string()
                                  + "' >/dev/null && cd '" + fullTree.string() + "' && nulib2 -xe '"
                                  + path("full.shk").string() + "' >/dev/null && diff -r '"
                                  + inTree.string() + "' '" + fullTree.string() + "'" })
                          .exitCode,
                0);
        }
        fs::remove_all(mirror);
    }
}

// After an update in place the next save starts from it: a second change of one record is
// again written in place, and the state does not mistake the edited file for unchanged.
TEST_F(InPlaceSaveTest, SavesInPlaceFollowOneAnother)
{
    makeArchive(path("in.shk"),
        { { "A", ':', bytesOf(std::string(2000, 'a')) },
            { "B", ':', bytesOf(std::string(2000, 'b')) } });
    const ino_t inode = inodeOf(path("in.shk"));
    auto doc = open(path("in.shk"));
    const fs::path mirror(doc->archiveInSituPath());
    Error error;
    setTime(mirror / "A", 1'000'000'000);
    ASSERT_TRUE(doc->saveDocument(0, &error)) << error.message();
    setTime(mirror / "B", 1'100'000'000);
    ASSERT_TRUE(doc->saveDocument(0, &error)) << error.message();
    addFile(mirror, "C", "third");
    ASSERT_TRUE(doc->saveDocument(0, &error)) << error.message();
    setTime(mirror / "C", 1'200'000'000);
    ASSERT_TRUE(doc->saveDocument(0, &error)) << error.message();
    EXPECT_EQ(inodeOf(path("in.shk")), inode);
    // Now a new content of the same size in A, whose date goes back to what it was.
    writeFile(mirror / "A", bytesOf(std::string(2000, 'z')));
    setTime(mirror / "A", 1'000'000'000);
    ASSERT_TRUE(doc->saveDocument(0, &error)) << error.message();
    const auto records = byName(readBack(path("in.shk")));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].data, bytesOf(std::string(2000, 'z')));
    EXPECT_EQ(records[0].item.modificationDateTime, 1'000'000'000);
    EXPECT_EQ(records[1].item.modificationDateTime, 1'100'000'000);
    EXPECT_EQ(records[2].item.modificationDateTime, 1'200'000'000);
    EXPECT_EQ(records[2].data, bytesOf("third"));
}

// Records appended to an archive in its own file: its records stay byte for byte, the master
// header counts the new ones; an archive or a part that is not what the caller says is left
// as it was.
TEST(AppendArchivePart, AddsThePartsRecordsOrLeavesTheArchiveAlone)
{
    TempDir dir;
    const fs::path part = dir / "part.shk";
    makeArchive(part, { { "C", ':', bytesOf("third") }, { "D", ':', bytesOf("fourth") } });
    struct Case {
        const char *what;
        std::uint32_t records; // what the caller says the archive holds
        std::uint32_t partRecords;
        std::vector<std::uint8_t> trailing; // after the archive's stated end
        bool appended;
    };
    const std::vector<Case> cases = {
        { "a plain archive", 2, 2, {}, true },
        { "a record count the archive does not hold", 3, 2, {}, false },
        { "bytes after the archive's stated end", 2, 2, { 0, 0, 0 }, false },
        { "a part of another count", 2, 1, {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path archive = dir / "a.shk";
        fs::remove(archive);
        makeArchive(archive,
            { { "A", ':', bytesOf(std::string(600, 'a')) }, { "B", ':', bytesOf("second") } });
        auto bytes = readFile(archive);
        bytes.insert(bytes.end(), c.trailing.begin(), c.trailing.end());
        writeFile(archive, bytes);
        EXPECT_EQ(
            archive::isPlainArchiveOf(archive, c.records), c.records == 2 && c.trailing.empty());
        std::string why;
        ASSERT_EQ(archive::appendArchivePart(archive, c.records, { part, c.partRecords }, &why),
            c.appended)
            << why;
        const auto after = readFile(archive);
        if (!c.appended) {
            EXPECT_FALSE(why.empty());
            EXPECT_EQ(after, bytes);
            continue;
        }
        ASSERT_GT(after.size(), bytes.size());
        EXPECT_TRUE(std::equal(bytes.begin() + 48, bytes.end(), after.begin() + 48));
        const auto records = readBack(archive);
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[0].item.fileName, "A");
        EXPECT_EQ(records[1].data, bytesOf("second"));
        EXPECT_EQ(records[2].item.fileName, "C");
        EXPECT_EQ(records[3].data, bytesOf("fourth"));
        if (onPath("nulib2")) {
            EXPECT_EQ(run({ "nulib2", "-i", archive.string() }).exitCode, 0);
        }
    }
}

} // namespace

namespace {

// A record header's CRC anew after bytes of it were changed by hand: the header starts at
// offset, its CRC after "NuFX" covers the rest of it up to the end of its thread records.
void fixHeaderCrc(std::vector<std::uint8_t> &bytes, std::size_t offset)
{
    const auto two = [&](std::size_t at) { return std::size_t(bytes[at] | bytes[at + 1] << 8); };
    const std::size_t attribCount = two(offset + 6);
    const std::size_t length = attribCount + two(offset + attribCount - 2) + 16 * two(offset + 10);
    std::uint16_t crc = 0;
    for (std::size_t i = offset + 6; i < offset + length; ++i) {
        crc ^= std::uint16_t(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    bytes[offset + 4] = std::uint8_t(crc);
    bytes[offset + 5] = std::uint8_t(crc >> 8);
}

} // namespace

// The header rewrite planned by the project's own reader writes the bytes NufxLib's update in
// place writes, for each kind of attribute edit and for a record whose storage type did not
// follow its threads; the master headers differ only in their modification time. What the
// update cannot change in its place is refused.
TEST(PlanAttributeRewrite, WritesTheHeaderNufxLibsUpdateWrites)
{
    using archive::PackrillArchive;
    TempDir dir;
    const fs::path source = dir / "source.shk";
    makeArchive(source,
        { { "A", ':', bytesOf(std::string(600, 'a')) }, { "B", ':', bytesOf("bee") },
            { "C", ':', bytesOf("sea"), bytesOf("fork of C") },
            { "D", ':', bytesOf("dee"), {}, 4, 0, 1, archive::RecordComment { "words", 40 } } });
    struct Case {
        const char *what;
        std::size_t ordinal;
        std::function<void(core::PackrillArchiveItem &)> edit;
        bool wrongStorageType = false; // the first record says seedling for its 600 bytes
    };
    const std::vector<Case> cases = {
        { "a date", 1, [](auto &item) { item.modificationDateTime = 1'000'000'000; } },
        { "every date", 0,
            [](auto &item) {
                item.creationDateTime = 900'000'000;
                item.modificationDateTime = 1'100'000'000;
                item.archivedDateTime = 0; // no date
            } },
        { "types", 2,
            [](auto &item) {
                item.fileType = 0x06;
                item.auxType = 0x2000;
            } },
        { "access", 3, [](auto &item) { item.access = 0x21; } },
        { "a storage type that did not follow the threads", 0,
            [](auto &item) { item.modificationDateTime = 1'000'000'000; }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = readFile(source);
        if (c.wrongStorageType) {
            bytes[48 + 30] = 1;
            fixHeaderCrc(bytes, 48);
        }
        writeFile(dir / "nufxlib.shk", bytes);
        writeFile(dir / "ours.shk", bytes);
        const auto records = readBack(dir / "ours.shk");
        core::PackrillArchiveItem item = records[c.ordinal].item;
        c.edit(item);

        Error error;
        {
            auto archive
                = PackrillArchive::openToUpdateInPlace(dir / "nufxlib.shk", dir / ".work", &error);
            ASSERT_TRUE(archive && archive->readArchive(&error)) << error.message();
            ASSERT_EQ(
                archive->updateRecordAttributes(archive->recordIndexes()[c.ordinal], item, &error),
                PackrillArchive::AttributeUpdate::Updated)
                << error.message();
            ASSERT_TRUE(archive->flush(&error)) << error.message();
        }
        PackrillArchive::HeaderRewrite rewrite;
        ASSERT_EQ(PackrillArchive::planAttributeRewrite(
                      dir / "ours.shk", 4, c.ordinal, item, records[c.ordinal].comment, rewrite),
            PackrillArchive::AttributeUpdate::Updated);
        EXPECT_TRUE(std::equal(rewrite.before.begin(), rewrite.before.end(),
            bytes.begin() + std::ptrdiff_t(rewrite.offset)));
        std::copy(rewrite.after.begin(), rewrite.after.end(),
            bytes.begin() + std::ptrdiff_t(rewrite.offset));
        std::copy(rewrite.masterAfter.begin(), rewrite.masterAfter.end(), bytes.begin());

        auto theirs = readFile(dir / "nufxlib.shk");
        ASSERT_EQ(theirs.size(), bytes.size());
        // The master header's CRC (6, 7) and modification date (20-27) hold the time.
        for (std::size_t i : { 6, 7, 20, 21, 22, 23, 24, 25, 26, 27 })
            theirs[i] = bytes[i];
        EXPECT_EQ(theirs, bytes);
        writeFile(dir / "ours.shk", bytes);
        const auto after = readBack(dir / "ours.shk");
        EXPECT_EQ(after[c.ordinal].item.modificationDateTime, item.modificationDateTime);
        EXPECT_EQ(after[c.ordinal].item.fileType, item.fileType);
        EXPECT_EQ(after[c.ordinal].item.access, item.access);
        if (onPath("nulib2")) {
            EXPECT_EQ(run({ "nulib2", "-i", (dir / "ours.shk").string() }).exitCode, 0);
        }
    }

    // Refused: what a header cannot change in its place, or a record that is not the one meant.
    const auto records = readBack(source);
    struct Refusal {
        const char *what;
        std::uint32_t records;
        std::size_t ordinal;
        std::function<void(core::PackrillArchiveItem &, std::optional<archive::RecordComment> &)>
            edit;
    };
    const std::vector<Refusal> refusals = {
        { "another name", 4, 1, [](auto &item, auto &) { item.fileName = "E"; } },
        { "another comment", 4, 3, [](auto &, auto &comment) { comment->text = "other"; } },
        { "a comment where there is none", 4, 1,
            [](auto &, auto &comment) {
                comment = archive::RecordComment { "new", 40 };
            } },
        { "a record past the last", 4, 4, [](auto &, auto &) {} },
        { "a count the archive does not hold", 5, 1, [](auto &, auto &) {} },
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        core::PackrillArchiveItem item = records[std::min<std::size_t>(r.ordinal, 3)].item;
        auto comment = records[std::min<std::size_t>(r.ordinal, 3)].comment;
        r.edit(item, comment);
        PackrillArchive::HeaderRewrite rewrite;
        EXPECT_EQ(PackrillArchive::planAttributeRewrite(
                      source, r.records, r.ordinal, item, comment, rewrite),
            PackrillArchive::AttributeUpdate::NeedsRewrite);
    }
}
