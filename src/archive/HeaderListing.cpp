// SPDX-License-Identifier: Apache-2.0
#include "archive/HeaderListing.h"

#include "archive/RecordFields.h"
#include "core/convert/MacRoman.h"
#include "reader/RecordHeaders.h"

#include <array>
#include <cstring>

namespace quillane::archive {

namespace {

// NufxLib numbers what it reads from 1000 on, each record and then each of its threads from
// one counter: a record's index is 1000 plus the records and threads before it.
constexpr std::uint32_t kFirstRecordIndex = 1000;
constexpr std::uint32_t kCommentThreadID = 0x00001; // class message, kind comment
constexpr std::uint16_t kUncompressed = 0;
constexpr std::size_t kMostThreads = 16;

core::DateTimeRecord dateOf(const std::array<std::uint8_t, 8> &bytes)
{
    core::DateTimeRecord when;
    static_assert(sizeof when == 8);
    std::memcpy(&when, bytes.data(), sizeof when); // second, minute, hour, year, day, month, ...
    return when;
}

PackrillArchiveItem itemOf(const reader::RecordHeader &record, std::uint32_t recordIndex)
{
    PackrillArchiveItem item;
    // A record's dates are often the same date: each is converted once.
    item.creationDateTime = unixTimeOfRecordDate(dateOf(record.created));
    item.modificationDateTime = record.modified == record.created
        ? item.creationDateTime
        : unixTimeOfRecordDate(dateOf(record.modified));
    item.archivedDateTime = record.archived == record.created ? item.creationDateTime
        : record.archived == record.modified                  ? item.modificationDateTime
                                             : unixTimeOfRecordDate(dateOf(record.archived));
    item.fileName = core::macRomanToUtf8(record.name);
    item.recordIndex = recordIndex;
    item.fileType = record.fileType;
    item.auxType = record.extraType;
    item.fileSysID = record.fileSysID;
    item.fileSysInfo = record.fileSysInfo;
    item.access = record.access;
    item.storageType = record.storageType;
    item.separator = PackrillArchiveItem::separatorForFileSysInfo(item.fileSysInfo);
    item.optionListSize = static_cast<std::uint16_t>(record.optionList.size());
    item.optionListData = record.optionList;
    // A record has at most kMostThreads threads (the header reader's limit).
    std::array<ThreadFields, kMostThreads> threads;
    std::size_t count = 0;
    for (const reader::HeaderThread &t : record.threads) {
        if (count == threads.size())
            break;
        const std::uint32_t actual = t.id() == kDiskImageThreadID
            ? diskImageLength(record.extraType, record.storageType, record.fileSysID)
            : t.eof;
        threads[count++] = { t.id(), t.format, t.eof, t.compressedEof, actual };
    }
    setThreadFields(item, std::span<const ThreadFields>(threads.data(), count));
    return item;
}

// The comment thread as NufxLib expands it when it is stored as it is (the only way comments
// are written); false for one this does not read itself.
bool readableComment(const reader::RecordHeader &record)
{
    const reader::HeaderThread *comment = record.thread(kCommentThreadID);
    return !comment || comment->eof == 0
        || (comment->format == kUncompressed && comment->eof <= comment->compressedEof
            && comment->eof <= reader::FileWindow::kLargestRead);
}

std::optional<RecordComment> commentOf(
    const reader::RecordHeaderReader &reader, const reader::RecordHeader &record, bool &failed)
{
    const reader::HeaderThread *thread = record.thread(kCommentThreadID);
    if (!thread)
        return std::nullopt;
    RecordComment comment;
    comment.allocatedSize = thread->compressedEof;
    if (thread->eof != 0) {
        const auto bytes = reader.bytes(thread->offset, thread->eof);
        if (!bytes) {
            failed = true;
            return std::nullopt;
        }
        comment.text = commentText(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    }
    return comment;
}

// A stream of the record tests every data thread: NufxLib's stream reads up to the first
// filename thread before it expands anything, and fails on a record without a name.
bool streamable(const reader::RecordHeader &record)
{
    constexpr std::uint32_t kFilenameThreadID = 0x30000;
    constexpr std::uint16_t kDataClass = 2;
    if (!record.named)
        return false;
    bool dataSeen = false;
    for (const reader::HeaderThread &thread : record.threads) {
        if (thread.id() == kFilenameThreadID)
            return !dataSeen;
        dataSeen = dataSeen || thread.threadClass == kDataClass;
    }
    return true;
}

} // namespace

HeaderListing::HeaderListing(std::unique_ptr<reader::RecordHeaderReader> reader)
    : reader_(std::move(reader))
    , record_(std::make_unique<reader::RecordHeader>())
    , nextIndex_(kFirstRecordIndex)
{
}

HeaderListing::~HeaderListing() = default;

std::unique_ptr<HeaderListing> HeaderListing::open(const std::filesystem::path &path)
{
    auto reader = reader::RecordHeaderReader::open(path);
    if (!reader)
        return nullptr;
    return std::unique_ptr<HeaderListing>(new HeaderListing(std::move(reader)));
}

bool HeaderListing::next(PackrillArchiveItem &item, std::optional<RecordComment> &comment)
{
    if (declined_)
        return false;
    reader::RecordHeader &record = *record_;
    if (!reader_->next(record)) {
        declined_ = reader_->declined();
        return false;
    }
    bool failed = !readableComment(record);
    comment = failed ? std::nullopt : commentOf(*reader_, record, failed);
    if (failed) {
        declined_ = true;
        return false;
    }
    item = itemOf(record, nextIndex_);
    place_ = { record.offset, record.end, streamable(record) };
    nextIndex_ += 1 + static_cast<std::uint32_t>(record.threads.size());
    return true;
}

const std::array<std::uint8_t, 48> &HeaderListing::masterHeader() const
{
    return reader_->masterHeader();
}

bool HeaderListing::restIsClean() const
{
    if (declined_)
        return false;
    const auto reader = reader_->branch();
    if (!reader)
        return false;
    reader::RecordHeader record;
    while (reader->next(record)) {
        if (!readableComment(record))
            return false;
    }
    return !reader->declined();
}

} // namespace quillane::archive
