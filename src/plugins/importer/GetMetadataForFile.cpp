// SPDX-License-Identifier: Apache-2.0
#include "plugins/importer/ImporterEntryPoints.h"

#include "plugins/common/CoreConversions.h"
#include "plugins/common/DiskImageContents.h"
#include "reader/DateText.h"
#include "reader/PackrillArchive.h"

#define QUILLANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace quillane::plugin::importer {

std::optional<ItemMetadata> readItemMetadata(const std::filesystem::path &path)
{
    auto archive = reader::PackrillArchive::initWithPath(path, importerReaderConfig());
    if (!archive)
        return std::nullopt;
    const auto order = archive->sortedOrder();
    if (!order)
        return std::nullopt;
    ItemMetadata metadata;
    metadata.names.reserve(order->size());
    metadata.modificationDates.reserve(order->size());
    for (const std::size_t i : *order) {
        const reader::PackrillArchiveItem &item = (*archive->items())[i];
        // An item without a name gives empty texts, so the two lists stay parallel.
        metadata.names.push_back(item.fileName.value_or(std::string {}));
        metadata.modificationDates.push_back(item.modificationDateTime);
        // The files inside a disk image are found by their names too.
        if (const auto rows = plugin::diskImageContents(*archive, item)) {
            for (const auto &row : *rows) {
                if (row.isDirectory)
                    continue;
                metadata.names.push_back(row.components.back());
                metadata.modificationDates.push_back(row.modificationDate
                        ? reader::formatDate(*row.modificationDate)
                        : std::string {});
            }
        }
    }
    return metadata;
}

} // namespace quillane::plugin::importer

namespace {

void setList(MDAttributes *attributes, const char *key, const std::vector<std::string> &values)
{
    std::vector<const char *> pointers;
    pointers.reserve(values.size());
    for (const auto &value : values)
        pointers.push_back(value.c_str());
    MDAttributesSetStringArray(attributes, key, pointers.data(), pointers.size());
}

} // namespace

QUILLANE_EXPORT bool GetMetadataForFile(
    void *, MDAttributes *attributes, const char *, const char *path)
{
    if (!path)
        return true;
    // Nothing may leave through the C entry point: a file that cannot be read, or memory that
    // runs out, is an archive without metadata.
    try {
        const auto metadata = quillane::plugin::importer::readItemMetadata(path);
        if (!metadata)
            return true;
        setList(attributes, kItemNamesAttribute, metadata->names);
        setList(attributes, kItemModDatesAttribute, metadata->modificationDates);
    } catch (...) {
    }
    return true;
}
