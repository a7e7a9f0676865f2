// SPDX-License-Identifier: Apache-2.0
// The header listing against NufxLib: whenever it accepts an archive, every item and comment
// must be the one a PackrillArchive handle gives; what it declines is left to NufxLib.
#include "archive/HeaderListing.h"
#include "archive/PackrillArchive.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

using archive::HeaderListing;
using archive::PackrillArchive;
using archive::RecordComment;
using core::PackrillArchiveItem;

struct Listed {
    std::vector<PackrillArchiveItem> items;
    std::vector<std::optional<RecordComment>> comments;
};

std::optional<Listed> byNufxLib(const std::filesystem::path &path)
{
    auto handle = PackrillArchive::openReadOnly(path);
    if (!handle || !handle->readArchive() || !handle->readItems())
        return std::nullopt;
    Listed listed;
    for (const PackrillArchiveItem &item : handle->archiveItems()) {
        Error error;
        auto comment = handle->commentForItem(item, &error);
        if (!comment && error.code != 0)
            return std::nullopt;
        listed.items.push_back(item);
        listed.comments.push_back(std::move(comment));
    }
    return listed;
}

// Nothing when the walk is declined; restIsClean() before the first record must agree.
std::optional<Listed> byHeaders(const std::filesystem::path &path)
{
    const auto listing = HeaderListing::open(path);
    if (!listing)
        return std::nullopt;
    const bool clean = listing->restIsClean();
    Listed listed;
    PackrillArchiveItem item;
    std::optional<RecordComment> comment;
    while (listing->next(item, comment)) {
        listed.items.push_back(item);
        listed.comments.push_back(comment);
    }
    EXPECT_EQ(clean, !listing->declined()) << path;
    if (listing->declined())
        return std::nullopt;
    return listed;
}

// Every field a listing, a tree or an open takes from an item.
void expectSame(const Listed &headers, const Listed &nufx, const std::string &label)
{
    ASSERT_EQ(headers.items.size(), nufx.items.size()) << label;
    for (std::size_t i = 0; i < headers.items.size(); ++i) {
        const PackrillArchiveItem &a = headers.items[i];
        const PackrillArchiveItem &b = nufx.items[i];
        const std::string where = label + " record " + std::to_string(i) + " " + b.fileName;
        EXPECT_EQ(a.fileName, b.fileName) << where;
        EXPECT_EQ(a.recordIndex, b.recordIndex) << where;
        EXPECT_EQ(a.fileType, b.fileType) << where;
        EXPECT_EQ(a.auxType, b.auxType) << where;
        EXPECT_EQ(a.access, b.access) << where;
        EXPECT_EQ(a.fileSysID, b.fileSysID) << where;
        EXPECT_EQ(a.fileSysInfo, b.fileSysInfo) << where;
        EXPECT_EQ(a.separator, b.separator) << where;
        EXPECT_EQ(a.storageType, b.storageType) << where;
        EXPECT_EQ(a.creationDateTime, b.creationDateTime) << where;
        EXPECT_EQ(a.modificationDateTime, b.modificationDateTime) << where;
        EXPECT_EQ(a.archivedDateTime, b.archivedDateTime) << where;
        EXPECT_EQ(a.optionListSize, b.optionListSize) << where;
        EXPECT_EQ(a.optionListData, b.optionListData) << where;
        EXPECT_EQ(a.totalThreads, b.totalThreads) << where;
        EXPECT_EQ(a.isDisk, b.isDisk) << where;
        EXPECT_EQ(a.diskUncompressedSize, b.diskUncompressedSize) << where;
        EXPECT_EQ(a.diskCompressedSize, b.diskCompressedSize) << where;
        EXPECT_EQ(a.dataForkUncompressedSize, b.dataForkUncompressedSize) << where;
        EXPECT_EQ(a.dataForkCompressedSize, b.dataForkCompressedSize) << where;
        EXPECT_EQ(a.resourceForkUncompressedSize, b.resourceForkUncompressedSize) << where;
        EXPECT_EQ(a.resourceForkCompressedSize, b.resourceForkCompressedSize) << where;
        EXPECT_EQ(a.forkThreadFormats, b.forkThreadFormats) << where;
        EXPECT_EQ(a.dataThreadFormat, b.dataThreadFormat) << where;
        EXPECT_EQ(a.extraDataThreads, b.extraDataThreads) << where;
        ASSERT_EQ(headers.comments[i].has_value(), nufx.comments[i].has_value()) << where;
        if (headers.comments[i]) {
            EXPECT_EQ(headers.comments[i]->text, nufx.comments[i]->text) << where;
            EXPECT_EQ(headers.comments[i]->allocatedSize, nufx.comments[i]->allocatedSize) << where;
        }
    }
}

// Made archives of every kind (ours in every format, nulib2's with forks, comments, a disk
// image, the Binary II and self-extracting wrappers) and the corpus where present.
TEST(HeaderListing, GivesWhatNufxLibGivesForEveryTestArchive)
{
    int accepted = 0;
    for (const auto &path : testArchives()) {
        const std::string label = archiveLabel(path);
        const auto headers = byHeaders(path);
        if (!headers)
            continue;
        ++accepted;
        const auto nufx = byNufxLib(path);
        ASSERT_TRUE(nufx) << label << ": accepted, but NufxLib does not read it cleanly";
        expectSame(*headers, *nufx, label);
    }
    // Every made archive is clean: all of them take the header path.
    EXPECT_GE(accepted, static_cast<int>(madeArchives().size()));
}

// One byte of a small archive changed at a time, in every region (master header, record
// headers, names, thread records, data): each version the listing accepts reads the same
// through NufxLib, and one with a broken header CRC is never accepted.
TEST(HeaderListing, AcceptsADamagedArchiveOnlyWhereNufxLibReadsItTheSame)
{
    const auto original = readFile(madeArchive("nulib2/comments.shk"));
    ASSERT_GT(original.size(), 200u);
    TempDir dir;
    const auto path = dir / "changed.shk";
    int accepted = 0;
    int declined = 0;
    for (std::size_t at = 0; at < original.size(); at += 1 + original.size() / 400) {
        for (const unsigned char delta : { 0x01, 0x80, 0xFF }) {
            auto bytes = original;
            bytes[at] = static_cast<unsigned char>(bytes[at] ^ delta);
            writeFile(path, bytes);
            const auto headers = byHeaders(path);
            if (!headers) {
                ++declined;
                continue;
            }
            ++accepted;
            const auto nufx = byNufxLib(path);
            ASSERT_TRUE(nufx) << "byte " << at << " ^ " << int(delta)
                              << ": accepted, but NufxLib fails";
            expectSame(*headers, *nufx, "byte " + std::to_string(at));
        }
    }
    // Changes inside thread data leave the headers intact; changes in the headers do not.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(declined, 0);

    struct Cut {
        const char *label;
        std::size_t keep;
    };
    for (const Cut cut : { Cut { "no records", 48 }, Cut { "half a header", 70 },
             Cut { "last data cut", original.size() - 1 } }) {
        writeFile(path, std::vector<unsigned char>(original.begin(), original.begin() + cut.keep));
        EXPECT_FALSE(byHeaders(path)) << cut.label;
    }
    writeFile(path, {});
    EXPECT_FALSE(HeaderListing::open(path));
    EXPECT_FALSE(HeaderListing::open(dir / "missing.shk"));
}

// The check ahead sees damage the walk has not reached yet, from wherever the walk is, and
// leaves the walk where it was.
TEST(HeaderListing, TheCheckAheadSeesDamageFurtherOn)
{
    TempDir dir;
    const auto original = readFile(madeArchive("nulib2/plain.shk"));
    struct Case {
        const char *label;
        std::vector<unsigned char> bytes;
        bool clean;
    };
    const Case cases[] = {
        { "whole", original, true },
        { "last record cut", std::vector<unsigned char>(original.begin(), original.end() - 1),
            false },
    };
    for (const Case &c : cases) {
        const auto path = dir / "archive.shk";
        writeFile(path, c.bytes);
        const auto listing = HeaderListing::open(path);
        ASSERT_TRUE(listing) << c.label;
        PackrillArchiveItem first;
        std::optional<RecordComment> comment;
        ASSERT_TRUE(listing->next(first, comment)) << c.label;
        EXPECT_EQ(listing->restIsClean(), c.clean) << c.label;
        EXPECT_EQ(listing->restIsClean(), c.clean) << c.label << " (asked twice)";
        std::size_t visited = 1;
        PackrillArchiveItem item;
        while (listing->next(item, comment))
            ++visited;
        EXPECT_EQ(listing->declined(), !c.clean) << c.label;
        const auto nufx = byNufxLib(madeArchive("nulib2/plain.shk"));
        ASSERT_TRUE(nufx);
        EXPECT_EQ(first.fileName, nufx->items.front().fileName) << c.label;
        EXPECT_EQ(visited, c.clean ? nufx->items.size() : nufx->items.size() - 1) << c.label;
    }
}

} // namespace
} // namespace quillane::test
