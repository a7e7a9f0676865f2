// SPDX-License-Identifier: Apache-2.0
#include "archive/NUError.h"
#include "archive/PackrillArchive.h"
#include "support/ArchiveFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

using archive::PackrillArchive;
using core::PackrillArchiveItem;

// The storage type NufxLib writes for a file: from its threads, not from the caller.
std::uint16_t expectedStorageType(const RecordCase &c)
{
    // Disk images keep the caller's value; the rules below are for files.
    if (c.item.storageType == 512 || c.item.storageType == 524)
        return c.item.storageType;
    if (c.rsrc) // an empty resource fork too: the record stays an extended one
        return 5;
    // The limits are those of ProDOS files, counted on the data fork: one 512-byte block makes
    // type 1, fewer than 256 blocks (256 * 512 = 131072) type 2, and anything larger type 3. So
    // 512 bytes give 1, 513 give 2 and 131072 give 3, while an empty file gives 1.
    if (c.data.size() <= 512)
        return 1;
    return c.data.size() < 131072 ? 2 : 3;
}

// Both failures are recorded with their message, and the result is then an empty list, so callers
// must assert the size before they index it.
std::vector<PackrillArchiveItem> readItems(PackrillArchive &handle)
{
    Error error;
    EXPECT_TRUE(handle.readArchive(&error)) << error.message();
    auto items = handle.items(&error);
    EXPECT_TRUE(items) << error.message();
    return items.value_or(std::vector<PackrillArchiveItem> {});
}

// Compares by position, so the archive must keep its records in the order they were added. Both
// round trips end here. A failed size assertion returns from this function alone, not from the
// test that called it.
void expectSameRecords(PackrillArchive &handle, const std::vector<RecordCase> &cases)
{
    const auto items = readItems(handle);
    ASSERT_EQ(items.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const RecordCase &c = cases[i];
        const PackrillArchiveItem &got = items[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(got.fileName, c.storedName);
        EXPECT_EQ(got.fileType, c.item.fileType);
        EXPECT_EQ(got.auxType, c.item.auxType);
        EXPECT_EQ(got.access, c.item.access);
        EXPECT_EQ(got.fileSysID, c.item.fileSysID);
        // A case that leaves the field at zero is expected back with ':', and the separator is
        // then worked out from that value and not from the zero.
        const std::uint16_t fileSysInfo = c.item.fileSysInfo ? c.item.fileSysInfo : ':';
        EXPECT_EQ(got.fileSysInfo, fileSysInfo);
        EXPECT_EQ(got.separator, PackrillArchiveItem::separatorForFileSysInfo(fileSysInfo));
        // This is also where an empty resource fork is recognised: its contents read back as no
        // value, but the record must still be of type 5.
        EXPECT_EQ(got.storageType, expectedStorageType(c));
        EXPECT_EQ(got.creationDateTime, c.item.creationDateTime);
        EXPECT_EQ(got.modificationDateTime, c.item.modificationDateTime);
        EXPECT_EQ(got.archivedDateTime, c.item.archivedDateTime);
        EXPECT_EQ(got.optionListSize, c.item.optionListSize);
        EXPECT_EQ(got.optionListData, c.item.optionListData);

        const bool disk = c.item.storageType == 512 || c.item.storageType == 524;
        EXPECT_EQ(got.isDisk, disk);
        const auto data = handle.contentsOfDataForkForItem(got);
        // An empty data fork reads back as no value, so it cannot be compared with the empty
        // vector of the case.
        if (c.data.empty())
            EXPECT_FALSE(data);
        else
            EXPECT_EQ(data, c.data);
        // The size belongs in one of two fields, depending on the kind of record, and the other
        // must stay 0.
        if (disk) {
            EXPECT_EQ(got.diskUncompressedSize, c.data.size());
            EXPECT_EQ(got.dataForkUncompressedSize, 0u);
        } else {
            EXPECT_EQ(got.dataForkUncompressedSize, c.data.size());
            EXPECT_EQ(got.diskUncompressedSize, 0u);
        }
        const auto rsrc = handle.contentsOfResourceForkForItem(got);
        // An absent fork and an empty one look alike from here, as neither has contents to return.
        if (c.rsrc && !c.rsrc->empty()) {
            EXPECT_EQ(rsrc, c.rsrc);
            EXPECT_EQ(got.resourceForkUncompressedSize, c.rsrc->size());
        } else {
            EXPECT_FALSE(rsrc);
        }
    }
}

// The parameter is the compression number, from 0 to 7 and in the order of the names in
// formatName.
class CompressionRoundTrip : public testing::TestWithParam<int> { };

TEST_P(CompressionRoundTrip, EveryRecordKindComesBackWhole)
{
    TempDir dir;
    const auto cases = allRecordCases();
    const std::string path = (dir / "round.shk").string();
    writeArchive(path, cases, GetParam());
    Error error;
    auto handle = PackrillArchive::openReadOnly(path, &error);
    ASSERT_TRUE(handle) << error.message();
    expectSameRecords(*handle, cases);
}

TEST_P(CompressionRoundTrip, RebuildKeepsEveryRecord)
{
    // Read every record back and add it to a fresh archive through the same calls a save makes.
    TempDir dir;
    const auto cases = allRecordCases();
    const std::string first = (dir / "first.shk").string();
    // The first archive is written with 0, uncompressed, so the format under test applies to the
    // second one alone.
    writeArchive(first, cases, 0);
    Error error;
    auto source = PackrillArchive::openReadOnly(first, &error);
    ASSERT_TRUE(source) << error.message();
    const auto items = readItems(*source);
    ASSERT_EQ(items.size(), cases.size());

    const std::string second = (dir / "second.shk").string();
    {
        // The target lives in its own block so that it is closed before the second archive is
        // opened for reading.
        auto target = PackrillArchive::create(second, &error);
        ASSERT_TRUE(target) << error.message();
        // Deleting and flushing come before the first add, so the new records go into an archive
        // that is already empty on disk.
        ASSERT_TRUE(target->deleteAllRecords(&error)) << error.message();
        ASSERT_TRUE(target->flush(&error)) << error.message();
        ASSERT_TRUE(target->setCompression(GetParam(), &error)) << error.message();
        for (PackrillArchiveItem item : items) {
            // A record without data contents reads as no value, but adding needs a data fork, so
            // it is given an empty one.
            const auto data
                = source->contentsOfDataForkForItem(item).value_or(std::vector<std::uint8_t> {});
            auto rsrc = source->contentsOfResourceForkForItem(item);
            // As the mirror keeps it: an extended record's empty resource fork is a fork.
            if (!rsrc && item.storageType == 5)
                rsrc.emplace();
            // The two states mean different things: no span is a record without a resource fork,
            // an empty span is a fork of no bytes. The span points into rsrc, which must outlive
            // the call below.
            std::optional<std::span<const std::uint8_t>> rsrcSpan;
            if (rsrc)
                rsrcSpan = std::span<const std::uint8_t>(*rsrc);
            ASSERT_TRUE(target->addItemWithForks(item, data, rsrcSpan, &error))
                << item.fileName << ": " << error.message();
        }
        // The data and rsrc vectors of the loop are gone by now, so this also shows that an added
        // record does not depend on the caller's buffers once the add has returned.
        ASSERT_TRUE(target->flush(&error)) << error.message();
    }
    auto reread = PackrillArchive::openReadOnly(second, &error);
    ASSERT_TRUE(reread) << error.message();
    auto expected = cases;
    for (RecordCase &c : expected) {
        // The records were read from the first archive and added under the names found there, so
        // those are the names to expect and not the ones the cases began with.
        c.item.fileName = c.storedName; // the names as the first archive gave them
        if (c.item.fileSysInfo == 0)
            c.item.fileSysInfo = ':';
    }
    expectSameRecords(*reread, expected);
}

// Turns the parameter into the last part of the test name, so 3 runs as "LZW2".
std::string formatName(const testing::TestParamInfo<int> &info)
{
    // Indexed directly by the compression number: the order must follow the numbers, and there
    // must be an entry for each value in the range below.
    static const char *names[]
        = { "Uncompressed", "SQ", "LZW1", "LZW2", "LZC12", "LZC16", "Deflate", "Bzip2" };
    return names[info.param];
}

// The upper bound is left out, so the range gives 0 to 7, one for each of the eight names.
INSTANTIATE_TEST_SUITE_P(AllFormats, CompressionRoundTrip, testing::Range(0, 8), formatName);

TEST(PackrillArchive, RefusesWhatARecordCannotHold)
{
    TempDir dir;
    Error error;
    auto handle = PackrillArchive::create((dir / "refuse.shk").string(), &error);
    ASSERT_TRUE(handle) << error.message();

    PackrillArchiveItem disk = fileItem("ODD.DISK", ':', 0, 1);
    disk.storageType = 512;
    // 700 bytes are one block of 512 and 188 over, which no count of whole blocks can hold. The
    // same bytes serve as plain file data in the cases below, where the length does not matter.
    const std::vector<std::uint8_t> odd(700, 0x11);
    EXPECT_FALSE(handle->addItemWithForks(disk, odd, std::nullopt, &error));
    EXPECT_NE(error.description.find("512-byte blocks"), std::string::npos) << error.description;

    PackrillArchiveItem big = fileItem("BIG.OPTIONS", ':', 4, 0);
    // One byte over the limit; the item further down uses exactly 196 and must be accepted.
    big.optionListSize = 197;
    big.optionListData = optionList(197);
    EXPECT_FALSE(handle->addItemWithForks(big, odd, std::nullopt, &error));
    EXPECT_NE(error.description.find("at most 196"), std::string::npos) << error.description;

    PackrillArchiveItem unnamable = fileItem("\u4e2d\u6587", ':', 4, 0); // no Mac OS Roman form
    EXPECT_FALSE(handle->addItemWithForks(unnamable, odd, std::nullopt, &error));

    PackrillArchiveItem largest = fileItem("MAX.OPTIONS", ':', 4, 0);
    largest.optionListSize = 196;
    largest.optionListData = optionList(196);
    // Added through the same handle after three refusals, so a refused record must not spoil the
    // ones that follow.
    EXPECT_TRUE(handle->addItemWithForks(largest, odd, std::nullopt, &error)) << error.message();
    ASSERT_TRUE(handle->flush(&error)) << error.message();
    // Closes the writing handle before the file is opened again.
    handle.reset();

    auto reread = PackrillArchive::openReadOnly((dir / "refuse.shk").string(), &error);
    ASSERT_TRUE(reread) << error.message();
    const auto items = readItems(*reread);
    // One record, so the three refused ones left nothing in the archive.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].optionListData, optionList(196));
}

TEST(PackrillArchive, CommentsComeBackWithTheirRoom)
{
    TempDir dir;
    const std::string path = (dir / "comments.shk").string();
    Error error;
    {
        auto handle = PackrillArchive::create(path, &error);
        ASSERT_TRUE(handle) << error.message();
        // Receives the index of the added record, which addComment needs to find it before
        // anything has been flushed.
        std::uint32_t index = 0;
        const auto data = textBytes(50, 1);
        ASSERT_TRUE(handle->addItemWithForks(
            fileItem("WITH.COMMENT", ':', 4, 0), data, std::nullopt, &error, &index));
        // The text has 19 characters but asks for 200 bytes of room. The newline and the accented
        // letter are there because both have to survive the conversion to the archive's form and
        // back.
        ASSERT_TRUE(handle->addComment(index, "First line\nSecond \u00e9", 200, &error))
            << error.message();
        ASSERT_TRUE(handle->addItemWithForks(
            fileItem("NO.COMMENT", ':', 4, 0), data, std::nullopt, &error));
        ASSERT_TRUE(handle->flush(&error)) << error.message();
    }
    auto handle = PackrillArchive::openReadOnly(path, &error);
    ASSERT_TRUE(handle) << error.message();
    const auto items = readItems(*handle);
    ASSERT_EQ(items.size(), 2u);
    const auto comment = handle->commentForItem(items[0], &error);
    ASSERT_TRUE(comment) << error.message();
    EXPECT_EQ(comment->text, "First line\nSecond \u00e9");
    // The room asked for must come back, not the length of the text.
    EXPECT_EQ(comment->allocatedSize, 200u);
    EXPECT_FALSE(handle->commentForItem(items[1], &error));
    // Having no comment is not an error: the missing value comes with code 0, which lets a caller
    // tell it from a failed read.
    EXPECT_EQ(error.code, 0);
}

TEST(PackrillArchive, CreateMakesTheArchiveAndDeleteAllEmptiesIt)
{
    TempDir dir;
    const std::string path = (dir / "new.shk").string();
    Error error;
    // Puts a record in the file first, so that the deletion below has something to remove.
    writeArchive(path, { allRecordCases().front() }, 3);
    {
        // The file exists by now, so create must open it and not fail.
        auto handle = PackrillArchive::create(path, &error);
        ASSERT_TRUE(handle) << error.message();
        EXPECT_EQ(handle->nufxWorkPath(), path + ".XXXXXX");
        ASSERT_TRUE(handle->deleteAllRecords(&error)) << error.message();
        // The deletion is flushed on its own, and the same handle must then still take a new
        // record.
        ASSERT_TRUE(handle->flush(&error)) << error.message();
        // The second case must be one with a resource fork, since c.rsrc is dereferenced without a
        // check.
        const auto c = allRecordCases()[1];
        ASSERT_TRUE(handle->addItemWithForks(
            c.item, c.data, std::span<const std::uint8_t>(*c.rsrc), &error));
        ASSERT_TRUE(handle->flush(&error)) << error.message();
    }
    auto reread = PackrillArchive::openReadOnly(path, &error);
    ASSERT_TRUE(reread) << error.message();
    const auto items = readItems(*reread);
    // The old record would make this 2 if the deletion had not reached the file.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].fileName, "FOLDER:BOTH.FORKS");
    // The library's temporary file is gone once the handle is.
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "new.shk");
}

TEST(PackrillArchive, SavingNoRecordsKeepsAnEmptyFileThatOpensAgain)
{
    // NufxLib removes an archive left without records when it closes; a document saved empty
    // must still have its file.
    TempDir dir;
    const std::string path = (dir / "emptied.shk").string();
    writeArchive(path, { allRecordCases().front() }, 0);
    Error error;
    {
        auto handle = PackrillArchive::create(path, &error);
        ASSERT_TRUE(handle) << error.message();
        ASSERT_TRUE(handle->deleteAllRecords(&error)) << error.message();
        // The flush after the deletion is what marks the empty state as saved; the handle then
        // closes at the end of the block.
        ASSERT_TRUE(handle->flush(&error)) << error.message();
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    // Opened with create and not read-only, because the kept file must also accept records again,
    // as the add below shows.
    auto reopened = PackrillArchive::create(path, &error);
    ASSERT_TRUE(reopened) << error.message();
    EXPECT_TRUE(readItems(*reopened).empty());
    const auto c = allRecordCases().front();
    ASSERT_TRUE(reopened->addItemWithForks(c.item, c.data, std::nullopt, &error))
        << error.message();
    ASSERT_TRUE(reopened->flush(&error)) << error.message();
    // The handle has to close before the file is read through another one.
    reopened.reset();
    auto reread = PackrillArchive::openReadOnly(path, &error);
    ASSERT_TRUE(reread) << error.message();
    EXPECT_EQ(readItems(*reread).size(), 1u);

    // A handle that never flushed leaves no file behind where there was none.
    const std::string untouched = (dir / "never.shk").string();
    // The handle is a temporary that is destroyed within this statement, so it has closed by the
    // time the next line looks for the file.
    ASSERT_TRUE(PackrillArchive::create(untouched, &error)) << error.message();
    EXPECT_FALSE(std::filesystem::exists(untouched));
}

TEST(PackrillArchive, FailuresAreNUErrors)
{
    TempDir dir;
    Error error;
    // An archive that cannot be opened gives an empty result and an error in the library's domain
    // with a code other than 0.
    EXPECT_FALSE(PackrillArchive::openReadOnly((dir / "missing.shk").string(), &error));
    EXPECT_EQ(error.domain, archive::kNufxErrorDomain);
    EXPECT_NE(error.code, 0);

    // A read-only handle refuses changes with the library's reason.
    const std::string written = (dir / "written.shk").string();
    writeArchive(written, { allRecordCases().front() }, 0);
    auto readOnly = PackrillArchive::openReadOnly(written, &error);
    ASSERT_TRUE(readOnly) << error.message();
    // Opening read-only succeeds; the refusal comes with the call that would change the archive.
    EXPECT_FALSE(readOnly->deleteAllRecords(&error));
    EXPECT_EQ(error.domain, archive::kNufxErrorDomain);
    EXPECT_FALSE(error.failureReason.empty());
    const auto c = allRecordCases().front();
    EXPECT_FALSE(readOnly->addItemWithForks(c.item, c.data, std::nullopt, &error));
    EXPECT_FALSE(readOnly->setCompression(9, &error));

    // 300 equal bytes form no archive, and create must refuse an existing file it cannot read as
    // one.
    writeFile(dir / "junk.shk", std::vector<unsigned char>(300, 0x55));
    EXPECT_FALSE(PackrillArchive::create((dir / "junk.shk").string(), &error));
    EXPECT_EQ(error.domain, archive::kNufxErrorDomain);
    // The description is the reason with a fixed prefix and no blank after the colon, so a change
    // to either text must keep the two in step.
    EXPECT_EQ(error.description, "Nufx Error:" + error.failureReason);
    EXPECT_FALSE(error.failureReason.empty());
}

} // namespace
} // namespace quillane::test
