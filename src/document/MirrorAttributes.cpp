#include "document/MirrorAttributes.h"

#include "platform/xattr/ExtendedAttributes.h"

#include <vector>

namespace quillane::document {

bool writeCommentAttribute(const std::filesystem::path &file, const MirrorComment &comment)
{
    std::vector<std::uint8_t> value(4);
    for (int i = 0; i < 4; ++i)
        value[static_cast<std::size_t>(i)]
            = static_cast<std::uint8_t>(comment.allocatedSize >> (8 * i));
    value.insert(value.end(), comment.text.begin(), comment.text.end());
    return platform::setExtendedAttribute(file, kCommentAttribute, value);
}

std::optional<MirrorComment> readCommentAttribute(const std::filesystem::path &file)
{
    auto value = platform::getExtendedAttribute(file, kCommentAttribute);
    if (!value || value->size() < 4)
        return std::nullopt;
    MirrorComment comment;
    for (int i = 3; i >= 0; --i)
        comment.allocatedSize
            = (comment.allocatedSize << 8) | (*value)[static_cast<std::size_t>(i)];
    comment.text.assign(value->begin() + 4, value->end());
    return comment;
}

bool writeRecordNameAttribute(
    const std::filesystem::path &file, const std::string &mirrorPath, const std::string &recordName)
{
    std::vector<std::uint8_t> value(mirrorPath.begin(), mirrorPath.end());
    value.push_back(0);
    value.insert(value.end(), recordName.begin(), recordName.end());
    return platform::setExtendedAttribute(file, kRecordNameAttribute, value);
}

std::optional<std::string> readRecordNameAttribute(
    const std::filesystem::path &file, const std::string &currentMirrorPath)
{
    auto value = platform::getExtendedAttribute(file, kRecordNameAttribute);
    if (!value)
        return std::nullopt;
    const std::string text(value->begin(), value->end());
    const auto nul = text.find('\0');
    if (nul == std::string::npos || text.compare(0, nul, currentMirrorPath) != 0
        || nul != currentMirrorPath.size())
        return std::nullopt;
    return text.substr(nul + 1);
}

bool writeRecordOrderAttribute(const std::filesystem::path &file, std::uint64_t position)
{
    const std::string text = std::to_string(position);
    return platform::setExtendedAttribute(file, kRecordOrderAttribute,
        std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
}

std::optional<std::uint64_t> readRecordOrderAttribute(const std::filesystem::path &file)
{
    auto value = platform::getExtendedAttribute(file, kRecordOrderAttribute);
    if (!value || value->empty() || value->size() > 19)
        return std::nullopt;
    std::uint64_t position = 0;
    for (std::uint8_t c : *value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        position = position * 10 + (c - '0');
    }
    return position;
}

} // namespace quillane::document
