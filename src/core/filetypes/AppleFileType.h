// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/filetypes/IndexRecord.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace quillane::core {

// Descriptions of Apple II file types, read from a file type descriptor file (the Apple IIGS
// FTD format, ProDOS type $42; the program ships one as the resource "FType"). Lookups go by
// file type, then auxiliary type, falling back to the first record of the file type.
class AppleFileType {
public:
    using RecordMap = std::multimap<std::uint32_t, IndexRecord>;

    // Reads the header and every index record that lies inside data; a header, record or
    // string that does not fit is skipped, so damaged data gives fewer records, not a fault.
    explicit AppleFileType(std::span<const std::uint8_t> data);

    // The database from the "FType" resource; empty (every lookup gives nothing) without it.
    static AppleFileType fromResource();

    void loadIndexRecords(std::span<const std::uint8_t> data);

    // The description as UTF-8 text, cut at its first zero byte; nothing for a file type
    // without records or a description that is not valid UTF-8. The caller shows
    // "No description available" then.
    std::optional<std::string> descriptionForFileType(
        std::uint16_t fileType, std::uint32_t auxType) const;

    // Every record, in map order, one IndexRecord::Dump line each (a diagnostic).
    void dump(std::ostream &out) const;
    void dump() const; // to the log, one line per record line

    const RecordMap &recordMap() const { return recordMap_; }
    void setRecordMap(RecordMap map) { recordMap_ = std::move(map); }

    std::uint16_t version = 0;
    std::uint16_t flags = 0;
    std::uint16_t numEntries = 0;
    std::uint16_t spareWord = 0;
    std::uint16_t indexRecordSize = 0;
    std::uint16_t offsetToIndex = 0;

    static constexpr std::size_t kHeaderSize = 12;
    static constexpr std::size_t kIndexRecordFieldsSize = 10;

private:
    RecordMap recordMap_;
};

} // namespace quillane::core
