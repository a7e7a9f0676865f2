// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "reader/ThreadDescriptor.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillane::reader {

inline constexpr std::uint32_t kRecordID = 0xD846F54E; // "NuFX" with every second high bit set

// One NuFX record as the plug-ins see it: header fields, display texts and where its forks
// lie. A plain value; nothing here points back into the archive.
struct PackrillArchiveItem {
    std::uint32_t nufile_id = kRecordID;
    std::uint16_t header_crc = 0;
    std::uint16_t attrib_count = 0;
    std::uint16_t version_number = 0;
    std::uint32_t total_threads = 0;
    std::uint16_t file_sys_id = 0;
    std::uint16_t file_sys_info = 0;
    std::uint32_t access = 0;
    std::uint32_t file_type = 0;
    std::uint32_t extra_type = 0;
    std::uint16_t storage_type = 0;
    std::int64_t create_when = 0; // seconds since 1970 UTC
    std::int64_t mod_when = 0;
    std::int64_t archive_when = 0;
    std::optional<std::string> fileName; // none when the record's name could not be read
    std::string fileType;
    std::string creationDateTime;
    std::string modificationDateTime;
    std::optional<std::string> comments; // preview variant only: escaped, with "<br>" breaks
    std::uint32_t totalSize = 0; // wraps like the 32-bit sum it is
    bool isDisk = false; // dataDescriptor is a disk image thread
    ThreadDescriptor dataDescriptor;
    ThreadDescriptor resourceDescriptor;

    // The importer keeps the total as text: decimal, no separators.
    std::string totalSizeText() const { return std::to_string(totalSize); }

    // <0, 0, >0 by fileName, case-insensitively in the current locale's collation; items
    // without a name come first.
    int compare(const PackrillArchiveItem &other) const;
};

} // namespace quillane::reader
