// SPDX-License-Identifier: Apache-2.0
#include "document/save/RecordAdding.h"

#include "archive/PackrillArchive.h"
#include "document/Log.h"

#include <optional>
#include <span>

namespace quillane::document::save {

// Puts prepared records into an archive and keeps the account of it in AddedRecords.
// addPreparedRecord settles one plan entry per call: left out, passed over, failed or stored. A
// stored one adds an element to both written and order, so the two stay parallel; append keeps
// that by joining both, later stretch last. addFailureReason makes one message of the collected
// failures.
void AddedRecords::append(AddedRecords &&later)
{
    const auto move = [](auto &to, auto &from) {
        to.insert(
            to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    };
    move(written, later.written);
    move(order, later.order);
    move(leftOut, later.leftOut);
    move(failures, later.failures);
}

void addPreparedRecord(archive::PackrillArchive &archive, std::size_t index, SaveEntry &entry,
    PreparedRecord &record, AddedRecords &added)
{
    if (record.skip)
        added.leftOut.push_back(entry.relative);
    // Tested before record.failure, so a failure that prepare() noted for an entry with a
    // headerOrdinal is not added to the list here.
    if (record.skip || entry.keptOrdinal || entry.headerOrdinal)
        return;
    if (!record.failure.empty()) {
        added.failures.emplace_back(entry.relative, record.failure);
        return;
    }
    Error fileError;
    // Stays unset without a resource fork; a fork that is present but empty is passed on as an
    // empty span.
    std::optional<std::span<const std::uint8_t>> resourceSpan;
    if (record.resourceFork)
        resourceSpan = std::span<const std::uint8_t>(*record.resourceFork);
    std::uint32_t recordIndex = 0;
    // With dataFromFile set, record.data is empty and the archive gets the path and the size
    // prepare() measured.
    const bool stored = record.dataFromFile ? archive.addItemWithDataFile(record.item, entry.path,
                            record.dataSize, resourceSpan, &fileError, &recordIndex)
                                            : archive.addItemWithForks(record.item, record.data,
                                                resourceSpan, &fileError, &recordIndex);
    if (!stored) {
        added.failures.emplace_back(entry.relative, fileError.message());
        return;
    }
    // Set only once the record is stored; a streamed content leaves it empty, as prepare() digests
    // only what it read into memory.
    entry.digest = record.digest;
    added.order.push_back(index);
    added.written.push_back(
        { entry.relative, record.dataSize, record.resourceFork ? record.resourceFork->size() : 0 });
    // The record is already in the archive by now, so a comment that fails leaves the entry in
    // written and order as well as in failures.
    if (record.comment
        && !archive.addComment(
            recordIndex, record.comment->text, record.comment->allocatedSize, &fileError))
        added.failures.emplace_back(entry.relative, "its comment: " + fileError.message());
}

std::string addFailureReason(const std::filesystem::path &target,
    const std::vector<std::pair<std::string, std::string>> &failures)
{
    std::string reason
        = failures.size() == 1 ? "This file cannot be added: " : "These files cannot be added: ";
    for (std::size_t i = 0; i < failures.size(); ++i)
        reason += (i ? "; " : "") + failures[i].first + " (" + failures[i].second + ")";
    for (const auto &[file, why] : failures)
        Log::line("Error encountered: " + why + " when adding " + file
            + " to the archive:" + target.string());
    return reason;
}

} // namespace quillane::document::save
