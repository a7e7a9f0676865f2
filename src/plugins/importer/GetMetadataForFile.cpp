// SPDX-License-Identifier: Apache-2.0
#include "plugins/importer/ImporterEntryPoints.h"

#include "plugins/common/CoreConversions.h"
#include "plugins/common/DiskImageContents.h"
#include "plugins/common/HostLocale.h"
#include "reader/DateText.h"
#include "reader/PackrillArchive.h"
#include "reader/TextCompare.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>

#define QUILLANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace quillane::plugin::importer {

namespace {

// The names and dates of an archive's items, kept compactly as the header walk hands them
// over: every name in one text (each ended by a NUL, so the host can read it in place), the
// few distinct dates once each, and the rare disk image's files beside their record.
class MetadataCollector final : public reader::PackrillArchive::ItemSink {
public:
    explicit MetadataCollector(const reader::PackrillArchive &archive)
        : archive_(archive)
    {
    }

    void take(reader::PackrillArchiveItem &&item) override
    {
        Entry entry;
        entry.named = item.fileName.has_value();
        entry.name = static_cast<std::uint32_t>(names_.size());
        if (item.fileName) {
            names_ += *item.fileName;
            entry.length = static_cast<std::uint32_t>(item.fileName->size());
        }
        names_ += '\0';
        entry.date = dateIndex(item.modificationDateTime);
        // The files inside a disk image are found by their names too.
        if (const auto rows = plugin::diskImageContents(archive_, item)) {
            std::vector<std::pair<std::string, std::uint32_t>> files;
            for (const auto &row : *rows) {
                if (row.isDirectory)
                    continue;
                files.emplace_back(row.components.back(),
                    dateIndex(row.modificationDate ? reader::formatDate(*row.modificationDate)
                                                   : std::string {}));
            }
            entry.image = static_cast<std::uint32_t>(images_.size() + 1);
            images_.push_back(std::move(files));
        }
        entries_.push_back(entry);
    }

    void restart() override
    {
        entries_.clear();
        names_.clear();
        images_.clear();
    }

    // The two lists in name order (items without a name first, equal names in file order),
    // as pointers into this collector: valid while it lives and takes nothing more.
    std::pair<std::vector<const char *>, std::vector<const char *>> lists() const
    {
        const std::vector<std::uint32_t> order = sortedOrder();
        std::pair<std::vector<const char *>, std::vector<const char *>> out;
        auto &[names, dates] = out;
        names.reserve(order.size());
        dates.reserve(order.size());
        for (const std::uint32_t i : order) {
            const Entry &entry = entries_[i];
            // An item without a name gives an empty text, so the two lists stay parallel.
            names.push_back(names_.c_str() + entry.name);
            dates.push_back(dates_[entry.date].c_str());
            if (entry.image == 0)
                continue;
            for (const auto &[name, date] : images_[entry.image - 1]) {
                names.push_back(name.c_str());
                dates.push_back(dates_[date].c_str());
            }
        }
        return out;
    }

private:
    struct Entry {
        std::uint32_t name = 0; // offset in names_
        std::uint32_t length = 0;
        std::uint32_t date = 0; // index in dates_
        std::uint32_t image = 0; // 1 + index in images_, or 0
        bool named = false;
    };

    std::uint32_t dateIndex(const std::string &date)
    {
        const auto [at, added]
            = dateIndexes_.try_emplace(date, static_cast<std::uint32_t>(dates_.size()));
        if (added)
            dates_.push_back(date);
        return at->second;
    }

    // Each name's sort key made once, all in one buffer, then the positions put in order.
    std::vector<std::uint32_t> sortedOrder() const
    {
        std::wstring keys;
        std::vector<std::uint32_t> keyStart;
        keyStart.reserve(entries_.size() + 1);
        for (const Entry &entry : entries_) {
            keyStart.push_back(static_cast<std::uint32_t>(keys.size()));
            if (entry.named)
                keys += reader::caseInsensitiveSortKey(
                    std::string_view(names_).substr(entry.name, entry.length));
        }
        keyStart.push_back(static_cast<std::uint32_t>(keys.size()));
        const auto key = [&](std::uint32_t i) {
            return std::wstring_view(keys).substr(keyStart[i], keyStart[i + 1] - keyStart[i]);
        };
        std::vector<std::uint32_t> order(entries_.size());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            if (entries_[a].named != entries_[b].named)
                return !entries_[a].named;
            return key(a) < key(b);
        });
        return order;
    }

    const reader::PackrillArchive &archive_;
    std::vector<Entry> entries_;
    std::string names_;
    std::vector<std::string> dates_;
    std::unordered_map<std::string, std::uint32_t> dateIndexes_;
    std::vector<std::vector<std::pair<std::string, std::uint32_t>>> images_;
};

// Reads the archive's items into `collector`; false when it cannot be read.
bool collect(const std::filesystem::path &path, std::unique_ptr<reader::PackrillArchive> &archive,
    std::unique_ptr<MetadataCollector> &collector)
{
    reader::ReaderConfig config = importerReaderConfig();
    config.onlyModificationDate = true;
    archive = reader::PackrillArchive::initWithPath(path, config);
    if (!archive)
        return false;
    collector = std::make_unique<MetadataCollector>(*archive);
    return archive->readItems(*collector);
}

} // namespace

std::optional<ItemMetadata> readItemMetadata(const std::filesystem::path &path)
{
    std::unique_ptr<reader::PackrillArchive> archive;
    std::unique_ptr<MetadataCollector> collector;
    if (!collect(path, archive, collector))
        return std::nullopt;
    const auto [names, dates] = collector->lists();
    ItemMetadata metadata;
    metadata.names.assign(names.begin(), names.end());
    metadata.modificationDates.assign(dates.begin(), dates.end());
    return metadata;
}

} // namespace quillane::plugin::importer

QUILLANE_EXPORT bool GetMetadataForFile(
    void *, MDAttributes *attributes, const char *, const char *path)
{
    if (!path)
        return true;
    // Nothing may leave through the C entry point: a file that cannot be read, or memory that
    // runs out, is an archive without metadata.
    try {
        quillane::plugin::followTheHostsLocale();
        using quillane::plugin::importer::MetadataCollector;
        std::unique_ptr<quillane::reader::PackrillArchive> archive;
        std::unique_ptr<MetadataCollector> collector;
        if (!quillane::plugin::importer::collect(path, archive, collector))
            return true;
        const auto [names, dates] = collector->lists();
        MDAttributesSetStringArray(attributes, kItemNamesAttribute, names.data(), names.size());
        MDAttributesSetStringArray(attributes, kItemModDatesAttribute, dates.data(), dates.size());
    } catch (...) {
    }
    return true;
}
