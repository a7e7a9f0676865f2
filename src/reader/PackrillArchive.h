// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "reader/ByteView.h"
#include "reader/PackrillArchiveItem.h"
#include "reader/ReaderConfig.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillane::reader {

inline constexpr std::array<std::uint8_t, 6> magicNumberNXA { 0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5 };
inline constexpr std::array<std::uint8_t, 4> magicNumberRecord { 0x4E, 0xF5, 0x46, 0xD8 };
inline constexpr std::array<std::uint8_t, 10> magicNumberSEA { 0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5,
    0x4E, 0xF5, 0x46, 0xD8 };

// Where the self-extracting stub of GS/ShrinkIt ends and the real archive begins.
inline constexpr std::uint64_t kSelfExtractingArchiveStart = 12005;

// What wraps the archive: recorded for information only.
enum WrapperKind : std::int32_t {
    kPlainArchive = 0,
    kBinaryIIArchive = 1,
    kSelfExtractingArchive = 2,
    kSelfExtractingBinaryIIArchive = 3,
};

// The plug-ins' own NuFX reader: finds the master header behind any Binary II or
// self-extracting wrapper and lists the records from their headers alone, reading a file only
// where the headers are, so its cost does not follow the size of the data. Nothing is
// decompressed. One object serves one request of the host.
class PackrillArchive {
public:
    // Nothing when the file cannot be read, is not a regular file, or holds no archive the
    // reader recognises.
    static std::unique_ptr<PackrillArchive> initWithPath(
        const std::filesystem::path &path, const ReaderConfig &config);
    static std::unique_ptr<PackrillArchive> initWithData(
        std::vector<std::uint8_t> data, const ReaderConfig &config);

    bool masterHeaderAtHeaderOffset(std::uint64_t &position);
    bool isNxaOrNxaInBNY(std::uint64_t &position);
    bool isSeaOrSeaInBNY(std::uint64_t &position);

    // What a damaged archive's items are out of: set when the records could not be walked
    // one after another and were found again by their intact headers instead.
    struct Damage {
        std::size_t readableRecords = 0;
        std::uint64_t expectedRecords = 0;
    };
    const std::optional<Damage> &damage() const { return damage_; }

    // The items sorted by name, or nothing when the records cannot be read (then the archive
    // drops its items and its data for good).
    std::optional<std::vector<PackrillArchiveItem>> archiveItems();
    // The same order as positions in items(), without a copy of the items.
    std::optional<std::vector<std::size_t>> sortedOrder();
    // Reads the records (once) without sorting or copying them: false when they cannot be
    // read, as archiveItems() fails. items() then holds them in file order.
    bool readItems();
    // What takes the items of a walk that does not keep them.
    class ItemSink {
    public:
        virtual ~ItemSink() = default;
        // The next item in file order.
        virtual void take(PackrillArchiveItem &&item) = 0;
        // The walk begins again from the intact headers of a damaged archive: forget what was
        // taken so far.
        virtual void restart() = 0;
    };
    // Reads the records as readItems() does but hands each to `sink` as it is read, keeping
    // none (items() stays empty; an archive whose items were already read hands over copies).
    // False, as readItems(), when the records cannot be read.
    bool readItems(ItemSink &sink);
    bool build();
    // The records whose headers are intact, wherever they are: after a damaged one, the walk
    // goes on at the next record whose header CRC holds.
    bool buildDamaged();
    std::optional<PackrillArchiveItem> packrillItemHeaderAtOffset(std::uint64_t &position);
    // The bytes decoded to UTF-8 text, or nothing when they run past the end of the data.
    std::optional<std::string> stringAtOffset(std::uint64_t position, std::uint64_t length) const;
    std::string stringWithFileType(std::uint32_t fileType) const;
    // A copy of bytes of the archive file (a thread's compressed data), or nothing past the end.
    std::optional<std::vector<std::uint8_t>> copyOfBytes(
        std::uint64_t position, std::uint64_t length) const;

    const std::array<std::uint8_t, 6> &nufile_id() const { return nufile_id_; }
    std::uint16_t master_crc() const { return master_crc_; }
    std::uint32_t total_records() const { return total_records_; }
    std::uint64_t archive_create_when() const { return archive_create_when_; }
    std::uint64_t archive_mod_when() const { return archive_mod_when_; }
    std::uint16_t master_version() const { return master_version_; }
    std::uint32_t master_eof() const { return master_eof_; }
    std::int32_t kind() const { return kind_; }
    std::uint64_t headerOffset() const { return headerOffset_; }
    std::uint64_t endOfDataMark() const { return endOfDataMark_; }
    Variant variant() const { return config_.variant; }

    // The bytes given to initWithData; nothing once a failed build has dropped them (and
    // always nothing for an archive read from its file).
    const std::optional<std::vector<std::uint8_t>> &dataContents() const { return dataContents_; }
    // Whether there is still data to read items from.
    bool hasData() const { return dataContents_ || file_; }
    void setDataContents(std::optional<std::vector<std::uint8_t>> data);
    // The records read so far, in file order.
    const std::optional<std::vector<PackrillArchiveItem>> &items() const { return items_; }
    void setItems(std::optional<std::vector<PackrillArchiveItem>> items)
    {
        items_ = std::move(items);
    }

private:
    explicit PackrillArchive(const ReaderConfig &config);
    bool start();
    // Up to the first kLongestText bytes of a text the header says is `length` long; nothing
    // when the whole text does not lie inside the data.
    std::optional<std::string> textAtOffset(std::uint64_t position, std::uint64_t length) const;
    ByteView view() const { return view_; }
    void log(const char *message) const;
    // Keeps the item, or hands it to the walk's sink.
    void keep(PackrillArchiveItem &&item);
    std::string decode(std::span<const std::uint8_t> bytes) const;
    std::string dateText(std::int64_t time) const;
    // The fixed fields of a record header, dates as text too (nothing is checked here).
    PackrillArchiveItem itemFromHeader(const ByteView &header) const;
    // The item's thread records at firstThread, their data from dataStart on: forks, comment,
    // file name, total size. The end of the last thread's data, or nothing when a thread
    // record or its data runs past the end.
    std::optional<std::uint64_t> readThreads(
        PackrillArchiveItem &item, std::uint64_t firstThread, std::uint64_t dataStart) const;

    ReaderConfig config_;
    std::array<std::uint8_t, 6> nufile_id_ {};
    std::uint16_t master_crc_ = 0;
    std::uint32_t total_records_ = 0;
    std::uint64_t archive_create_when_ = 0; // raw date-time records, second in the lowest byte
    std::uint64_t archive_mod_when_ = 0;
    std::uint16_t master_version_ = 0;
    std::uint32_t master_eof_ = 0;
    std::int32_t kind_ = kPlainArchive;
    std::uint64_t headerOffset_ = 0;
    std::uint64_t endOfDataMark_ = 0;
    std::optional<std::vector<std::uint8_t>> dataContents_;
    std::unique_ptr<FileWindow> file_;
    std::optional<std::vector<PackrillArchiveItem>> items_;
    std::optional<Damage> damage_;
    ItemSink *sink_ = nullptr; // set during readItems(sink)
    std::size_t taken_ = 0; // items kept or handed over by this walk
    ByteView view_;
};

} // namespace quillane::reader
