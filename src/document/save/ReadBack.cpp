// SPDX-License-Identifier: Apache-2.0
#include "document/save/ReadBack.h"

#include "archive/HeaderListing.h"
#include "archive/PackrillArchive.h"

namespace quillane::document::save {

namespace {

// The records as the project's own header reader walks them: it accepts only what NufxLib reads
// the same way, and costs the headers alone (NufxLib's walk builds its list of every record
// first). Nothing when it declines the archive, which NufxLib then reads and names the damage.
std::optional<std::vector<core::PackrillArchiveItem>> itemsFromHeaders(
    const std::filesystem::path &archive, std::size_t expected)
{
    const auto listing = archive::HeaderListing::open(archive);
    if (!listing)
        return std::nullopt;
    std::vector<core::PackrillArchiveItem> items;
    items.reserve(expected);
    core::PackrillArchiveItem item;
    std::optional<archive::RecordComment> comment;
    while (listing->next(item, comment))
        items.push_back(std::move(item));
    if (listing->declined())
        return std::nullopt;
    return items;
}

std::optional<std::string> compareItems(const std::vector<core::PackrillArchiveItem> &items,
    const std::vector<WrittenRecord> &written, std::vector<std::uint16_t> *formats,
    std::vector<StoredForks> *forks)
{
    if (items.size() != written.size())
        return "the new archive reads back with " + std::to_string(items.size())
            + " records instead of " + std::to_string(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const auto &item = items[i];
        const std::uint64_t data
            = item.isDisk ? item.diskUncompressedSize : item.dataForkUncompressedSize;
        const bool sizesDiffer = written[i].sizesKnown
            && (data != written[i].dataSize
                || item.resourceForkUncompressedSize != written[i].resourceSize);
        if (item.fileName.empty() || sizesDiffer)
            return "the record of " + written[i].file
                + " reads back differently from what was written";
    }
    if (formats) {
        formats->clear();
        formats->reserve(items.size());
        for (const auto &item : items)
            formats->push_back(item.forkThreadFormats);
    }
    if (forks) {
        forks->clear();
        forks->reserve(items.size());
        for (const auto &item : items)
            forks->push_back(storedForksOf(item));
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> readBackProblem(const std::filesystem::path &archive,
    const std::vector<WrittenRecord> &written, std::vector<std::uint16_t> *formats,
    std::vector<StoredForks> *forks)
{
    if (const auto items = itemsFromHeaders(archive, written.size()))
        return compareItems(*items, written, formats, forks);
    Error error;
    auto reopened = archive::PackrillArchive::openReadOnly(archive, &error);
    if (!reopened || !reopened->readArchive(&error))
        return "the new archive cannot be read back: " + error.message();
    // The archive's own list, not a copy of it: a save of 100,000 records holds enough.
    if (!reopened->readItems(&error))
        return "the records of the new archive cannot be read back: " + error.message();
    return compareItems(reopened->archiveItems(), written, formats, forks);
}

} // namespace quillane::document::save
