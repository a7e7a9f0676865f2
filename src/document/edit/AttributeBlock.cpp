// SPDX-License-Identifier: Apache-2.0
#include "document/edit/AttributeBlock.h"

#include "core/convert/DateTime.h"
#include "core/item/NuFXAttributeBlock.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace quillane::document::edit {

namespace block = core::nufxblock;

std::optional<AttributeBlock> readAttributeBlock(const std::filesystem::path &file)
{
    const auto size = platform::extendedAttributeSize(file, platform::kNuFXAttribute);
    // An empty value counts as no block, the same test hasAttributeBlock makes.
    if (!size || *size == 0)
        return std::nullopt;
    const auto bytes = platform::getExtendedAttribute(file, platform::kNuFXAttribute);
    if (!bytes)
        return std::nullopt;
    AttributeBlock result {};
    // Copies at most 64 bytes over a zeroed array: a 40-byte value leaves the last 24 bytes zero,
    // and anything past 64 is cut off.
    std::copy_n(bytes->begin(), std::min(bytes->size(), result.size()), result.begin());
    return result;
}

bool hasAttributeBlock(const std::filesystem::path &file)
{
    // Asks only for the size, so the value need not be read.
    const auto size = platform::extendedAttributeSize(file, platform::kNuFXAttribute);
    return size && *size > 0;
}

AttributeBlock attributeBlockOrDefault(const std::filesystem::path &file)
{
    // A block that exists but cannot be read also falls back to the default, so writing the result
    // back would replace it.
    if (auto own = readAttributeBlock(file))
        return *own;
    return defaultAttributeBlock();
}

bool writeAttributeBlock(
    const std::filesystem::path &file, const AttributeBlock &bytes, Error *error)
{
    // All 64 bytes are written, so a shorter value grows to full size once it is edited.
    return platform::setExtendedAttribute(file, platform::kNuFXAttribute, bytes, error);
}

AttributeBlock defaultAttributeBlock()
{
    return core::defaultExtendedAttributes();
}

std::uint16_t blockFileSysID(const AttributeBlock &bytes)
{
    return core::readLE16(bytes, block::kFileSysIDOffset);
}

std::uint32_t blockAccess(const AttributeBlock &bytes)
{
    return core::readLE32(bytes, block::kAccessOffset);
}

std::uint16_t blockStorageType(const AttributeBlock &bytes)
{
    return core::readLE16(bytes, block::kStorageTypeOffset);
}

void setBlockFileSysInfo(AttributeBlock &bytes, std::uint16_t info)
{
    core::writeLE16(bytes, block::kFileSysInfoOffset, info);
}

void setBlockAccess(AttributeBlock &bytes, std::uint32_t access)
{
    core::writeLE32(bytes, block::kAccessOffset, access);
}

void setBlockStorageType(AttributeBlock &bytes, std::uint16_t storageType)
{
    // Like the other setters, this changes only the caller's array; nothing reaches the file
    // before writeAttributeBlock.
    core::writeLE16(bytes, block::kStorageTypeOffset, storageType);
}

void stampBlockArchiveDate(AttributeBlock &bytes)
{
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The clock's time since the Unix epoch, cut to whole seconds, becomes a date-time record.
    const core::DateTimeRecord when = core::UNIXTimeToDateTime(now);
    // The record is copied byte for byte, so its memory layout must match the field in the block.
    std::memcpy(bytes.data() + block::kArchiveWhenOffset, &when, sizeof when);
}

} // namespace quillane::document::edit
