// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillane::document {

// What the work mirror keeps about a record beyond the NuFX attribute block, in attributes of
// our own on the mirror file.

// The record's comment thread: 4 bytes little-endian allocated size, then the UTF-8 text.
inline constexpr const char *kCommentAttribute = "org.quillane.Comment";
// The record's own name, when the mirror had to store the file under another one: the mirror
// path it was given at open, a NUL, the name as the record held it.
inline constexpr const char *kRecordNameAttribute = "org.quillane.RecordName";

// Set on the file of a record holding data threads a file cannot keep (a second data fork):
// their number, as decimal text. A save keeps such a record only by copying it unchanged into
// its own archive; one that would have to write it from the file refuses, naming it.
inline constexpr const char *kExtraDataThreadsAttribute = "org.quillane.ExtraDataThreads";

// The records' order in the archive the mirror was opened from: a hidden file in the mirror
// folder listing the mirror paths in archive order, each ended by a NUL. A save writes the
// records in that order; files added or moved since follow in walk order.
inline constexpr const char *kRecordOrderFile = ".QuillaneRecordOrder";

struct MirrorComment {
    std::string text;
    std::uint32_t allocatedSize = 0;
};

bool writeCommentAttribute(const std::filesystem::path &file, const MirrorComment &comment);
std::vector<std::uint8_t> commentAttributeValue(const MirrorComment &comment);
std::optional<MirrorComment> readCommentAttribute(const std::filesystem::path &file);

bool writeRecordNameAttribute(const std::filesystem::path &file, const std::string &mirrorPath,
    const std::string &recordName);
std::vector<std::uint8_t> recordNameAttributeValue(
    const std::string &mirrorPath, const std::string &recordName);
// The record's name when the file still sits at the mirror path it was given; none once it
// was moved or renamed (its place then names it).
std::optional<std::string> readRecordNameAttribute(
    const std::filesystem::path &file, const std::string &currentMirrorPath);

bool writeRecordOrder(
    const std::filesystem::path &mirror, const std::vector<std::string> &relativePaths);
// Mirror path -> its place; empty when the mirror has no order file.
std::unordered_map<std::string, std::size_t> readRecordOrder(const std::filesystem::path &mirror);

} // namespace quillane::document
