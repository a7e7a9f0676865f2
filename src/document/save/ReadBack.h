// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "document/StoredForks.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillane::document::save {

// What the save put into one record, to be found again when the archive is read back.
struct WrittenRecord {
    std::string file; // the mirror file, for messages
    std::uint64_t dataSize = 0;
    std::uint64_t resourceSize = 0;
    bool sizesKnown = true; // false for a record kept from the old archive as it was
};

// Reads a freshly written archive back as a later open would (master header, every record
// header and name thread) and compares it with what was written, record by record. Nothing
// when it matches; else why not, in words. This catches any limit of the format or the library
// that a check before the save did not know of.
// When it matches and `formats` is given, it gets each record's fork thread formats
// (core::PackrillArchiveItem::forkThreadFormats) in archive order; `forks` likewise how each
// record's forks are stored (for the window's Packed, Ratio and Format columns).
std::optional<std::string> readBackProblem(const std::filesystem::path &archive,
    const std::vector<WrittenRecord> &written, std::vector<std::uint16_t> *formats = nullptr,
    std::vector<StoredForks> *forks = nullptr);

} // namespace quillane::document::save
