// SPDX-License-Identifier: Apache-2.0
#include "document/MirrorAttributes.h"

#include "core/viewers/FileBytes.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <vector>

namespace quillane::document {

// Packs what the mirror must remember about a record into bytes and reads it back: the comment and
// the record's name as extended attributes on the mirror file, the archive order as one file in
// the mirror folder. Each value builder is separate from its writer, so the bytes can be had
// without touching a file. The readers treat missing or malformed attributes as absent, and both
// name and order data rely on paths that hold no NUL.
std::vector<std::uint8_t> commentAttributeValue(const MirrorComment &comment)
{
    std::vector<std::uint8_t> value(4);
    for (int i = 0; i < 4; ++i)
        value[static_cast<std::size_t>(i)]
            = static_cast<std::uint8_t>(comment.allocatedSize >> (8 * i));
    value.insert(value.end(), comment.text.begin(), comment.text.end());
    return value;
}

bool writeCommentAttribute(const std::filesystem::path &file, const MirrorComment &comment)
{
    return platform::setExtendedAttribute(file, kCommentAttribute, commentAttributeValue(comment));
}

std::optional<MirrorComment> readCommentAttribute(const std::filesystem::path &file)
{
    auto value = platform::getExtendedAttribute(file, kCommentAttribute);
    // A value of exactly 4 bytes is valid: it is a comment with empty text that still has its
    // allocated size.
    if (!value || value->size() < 4)
        return std::nullopt;
    MirrorComment comment;
    // Runs from the highest byte down to undo the little-endian order: 00 01 00 00 gives 0, 0, 1,
    // then 256.
    for (int i = 3; i >= 0; --i)
        comment.allocatedSize
            = (comment.allocatedSize << 8) | (*value)[static_cast<std::size_t>(i)];
    comment.text.assign(value->begin() + 4, value->end());
    return comment;
}

std::vector<std::uint8_t> recordNameAttributeValue(
    const std::string &mirrorPath, const std::string &recordName)
{
    std::vector<std::uint8_t> value(mirrorPath.begin(), mirrorPath.end());
    value.push_back(0);
    value.insert(value.end(), recordName.begin(), recordName.end());
    return value;
}

bool writeRecordNameAttribute(
    const std::filesystem::path &file, const std::string &mirrorPath, const std::string &recordName)
{
    return platform::setExtendedAttribute(
        file, kRecordNameAttribute, recordNameAttributeValue(mirrorPath, recordName));
}

std::optional<std::string> readRecordNameAttribute(
    const std::filesystem::path &file, const std::string &currentMirrorPath)
{
    auto value = platform::getExtendedAttribute(file, kRecordNameAttribute);
    if (!value)
        return std::nullopt;
    const std::string text(value->begin(), value->end());
    const auto nul = text.find('\0');
    // The name counts only while the stored path equals the current one. "A/B%2FC", NUL, "B/C"
    // gives "B/C" at A/B%2FC, but nothing once the file is at D/B%2FC.
    if (nul == std::string::npos || text.compare(0, nul, currentMirrorPath) != 0
        || nul != currentMirrorPath.size())
        return std::nullopt;
    return text.substr(nul + 1);
}

bool writeRecordOrder(
    const std::filesystem::path &mirror, const std::vector<std::string> &relativePaths)
{
    std::string text;
    for (const auto &path : relativePaths) {
        text += path;
        text += '\0';
    }
    std::ofstream out(mirror / kRecordOrderFile, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

std::unordered_map<std::string, std::size_t> readRecordOrder(const std::filesystem::path &mirror)
{
    std::unordered_map<std::string, std::size_t> order;
    const auto bytes = core::readFileBytes(mirror / kRecordOrderFile);
    if (!bytes)
        return order;
    const std::string_view text(reinterpret_cast<const char *>(bytes->data()), bytes->size());
    for (std::size_t at = 0; at < text.size();) {
        // A last path without its NUL runs to the end of the text; the next start then lies past
        // the end and stops the loop.
        const std::size_t end = std::min(text.find('\0', at), text.size());
        // The map's size before the insertion is the next place. A repeated path keeps its first
        // place and uses up no number: A, B, A, C gives A 0, B 1, C 2.
        order.try_emplace(std::string(text.substr(at, end - at)), order.size());
        at = end + 1;
    }
    return order;
}

} // namespace quillane::document
