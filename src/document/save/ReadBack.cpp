// SPDX-License-Identifier: Apache-2.0
#include "document/save/ReadBack.h"

#include "archive/PackrillArchive.h"

namespace quillane::document::save {

std::optional<std::string> readBackProblem(const std::filesystem::path &archive,
    const std::vector<WrittenRecord> &written, std::vector<std::uint16_t> *formats,
    std::vector<StoredForks> *forks)
{
    Error error;
    auto reopened = archive::PackrillArchive::openReadOnly(archive, &error);
    if (!reopened || !reopened->readArchive(&error))
        return "the new archive cannot be read back: " + error.message();
    // The archive's own list, not a copy of it: a save of 100,000 records holds enough.
    if (!reopened->readItems(&error))
        return "the records of the new archive cannot be read back: " + error.message();
    const auto *items = &reopened->archiveItems();
    if (items->size() != written.size())
        return "the new archive reads back with " + std::to_string(items->size())
            + " records instead of " + std::to_string(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const auto &item = (*items)[i];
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
        formats->reserve(items->size());
        for (const auto &item : *items)
            formats->push_back(item.forkThreadFormats);
    }
    if (forks) {
        forks->clear();
        forks->reserve(items->size());
        for (const auto &item : *items)
            forks->push_back(storedForksOf(item));
    }
    return std::nullopt;
}

} // namespace quillane::document::save
