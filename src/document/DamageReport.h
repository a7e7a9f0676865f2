// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/tree/NUTreeRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillane::document {

// One record of a damaged archive that could not be read intact.
struct DamagedEntry {
    std::string name; // the record's name (a guess, or a description, when its header is lost)
    std::string
        reason; // "data CRC mismatch in its data fork", "cut off 1,204 bytes into the record"
    std::uint64_t offset = 0; // where it starts in the archive file
    std::uint64_t length = 0; // bytes of it the archive file holds
    std::string pathName; // its row in the tree
    bool damagedDataReadable = false; // extractable as "NAME (damaged)"
    // Cut off inside a fork (cutOff), or with a fork that does not expand: the forks that are
    // whole and those that are lost ("data fork", "resource fork", "disk image").
    std::vector<std::string> wholeForks;
    std::vector<std::string> missingForks;
    bool cutOff = false;
};

// What a damaged archive's open found: the intact records are in the mirror, these are not.
struct DamageReport {
    std::size_t intactRecords = 0;
    std::uint64_t expectedRecords = 0;
    std::vector<DamagedEntry> damaged;
    std::vector<std::string> problems; // damage that belongs to no record
    std::size_t joinedArchives = 0; // archives joined in the file, when more than one
    // The damaged records' rows as the tree shows them (each with its damage), for the file
    // list, which otherwise reads only the mirror.
    std::vector<core::NUTreeRecord> rows;

    // "This archive is damaged: 41 of 44 records could be read. It was opened read-only.", or
    // for archives joined in one file and nothing else wrong, "This file holds 2 archives
    // joined one after the other: all 10 records are shown. It was opened read-only."
    std::string summary() const;
    // Every damaged record and problem in one line each: "NAME: why".
    std::vector<std::string> details() const;
    const DamagedEntry *entryForPath(const std::string &pathName) const;
};

// The suffix a damaged record's data gets when it is extracted anyway.
inline constexpr const char *kDamagedSuffix = " (damaged)";

} // namespace quillane::document
