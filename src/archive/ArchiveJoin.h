// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillane::archive {

// A plain archive (master header at its start, records after it, nothing else) that is one
// part of a whole written in several at once.
struct ArchivePart {
    std::filesystem::path path;
    std::uint32_t records = 0; // what it must hold
};

// The 8-byte creation date of the plain archive at path (its master header's), when it is one.
std::optional<std::array<std::uint8_t, 8>> plainArchiveCreationDate(
    const std::filesystem::path &path);

// Writes into `out` (created, or emptied) one archive holding the records of every part in
// turn: NuFX records carry no offsets, so each part's records are copied as they are after a
// master header that counts them all (the first part's, with the total count and length and,
// when given, the creation date). False, with the reason, when a part is not the plain
// archive of its count, or a write fails.
bool joinArchiveParts(const std::vector<ArchivePart> &parts, const std::filesystem::path &out,
    const std::optional<std::array<std::uint8_t, 8>> &creationDate, std::string *why);

// Whether the file at path is a plain archive of `records` records and exactly its stated length
// (master header first, its CRC holding): one appendArchivePart can add to.
bool isPlainArchiveOf(const std::filesystem::path &path, std::uint32_t records);

// Appends the records of `part` (a plain archive of part.records records) to the plain archive
// at `archive` in its own file, which must hold `records` records and be exactly its stated
// length: the records are written after its last one, then its master header takes the new
// count and length (and the part's modification date) in one write, so that until that write
// the archive reads as it was. Both are read back and compared with what was meant. False, with
// the reason, when either is not what it must be or a write fails; the caller puts the file
// back (its master header and length).
bool appendArchivePart(const std::filesystem::path &archive, std::uint32_t records,
    const ArchivePart &part, std::string *why);

} // namespace quillane::archive
