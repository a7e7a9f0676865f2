// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "archive/PackrillArchive.h"
#include "core/convert/DateTime.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillane::archive {

// A thread as an item's fields need it, whoever read the record: NufxLib or the header reader.
struct ThreadFields {
    std::uint32_t id = 0; // (class << 16) | kind
    std::uint16_t format = 0;
    std::uint32_t eof = 0;
    std::uint32_t compressedEof = 0;
    std::uint32_t actualEof = 0; // a disk image's real length, else eof
};

// The fields an item takes from its record's threads: thread count, disk or forks and their
// sizes (the first thread of each kind), the formats the forks are stored in, and the data
// threads beyond those an open reads.
void setThreadFields(PackrillArchiveItem &item, std::span<const ThreadFields> threads);

// What NufxLib reports as a disk image thread's length: block count times block size, with
// the fixes for the block sizes old ShrinkIt versions stored.
std::uint32_t diskImageLength(
    std::uint32_t extraType, std::uint16_t storageType, std::uint16_t fileSysID);

// Seconds since 1970 of a record's date-time; 0 for the all-zero "no date", so that it is
// written back as no date rather than as 1 January 2000.
core::UnixTime unixTimeOfRecordDate(const core::DateTimeRecord &when);

// A comment thread's bytes as text: UTF-8 up to the first NUL, line breaks as "\n".
std::string commentText(const std::vector<std::uint8_t> &bytes);

} // namespace quillane::archive
