// SPDX-License-Identifier: Apache-2.0
#include "core/item/NuFXAttributeBlock.h"

#include <algorithm>
#include <ctime>
#include <mutex>

namespace quillane::core {

// Converts the attribute block between its 64 bytes and its fields, and keeps one default block
// for the process. decode and encode use the same offsets and little-endian helpers. Those helpers
// do not check the offset, so the caller must leave room for the whole number. The default block
// is filled once, by whichever of the two functions at the end runs first.
std::uint16_t readLE16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return std::uint16_t(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t readLE32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // Each byte is widened before the shift, as a high byte of 0x80 or more would not fit a signed
    // int after moving up 24 bits.
    return std::uint32_t(bytes[offset]) | (std::uint32_t(bytes[offset + 1]) << 8)
        | (std::uint32_t(bytes[offset + 2]) << 16) | (std::uint32_t(bytes[offset + 3]) << 24);
}

void writeLE16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = std::uint8_t(value);
    bytes[offset + 1] = std::uint8_t(value >> 8);
}

void writeLE32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = std::uint8_t(value >> (8 * i));
}

NuFXAttributeBlock NuFXAttributeBlock::decode(std::span<const std::uint8_t> bytes)
{
    using namespace nufxblock;
    // Copying into a zeroed full-size block keeps the reads below in range however short the input
    // is.
    NuFXAttributeBytes raw {};
    std::copy_n(bytes.begin(), std::min(bytes.size(), raw.size()), raw.begin());

    NuFXAttributeBlock block;
    block.fileSysID = readLE16(raw, kFileSysIDOffset);
    block.fileSysInfo = readLE16(raw, kFileSysInfoOffset);
    block.access = readLE32(raw, kAccessOffset);
    block.storageType = readLE16(raw, kStorageTypeOffset);
    const std::uint8_t *when = raw.data() + kArchiveWhenOffset;
    // Filled by position, so the member order of DateTimeRecord must match the order in which
    // encode writes the members by name.
    block.archiveWhen = { when[0], when[1], when[2], when[3], when[4], when[5], when[6], when[7] };
    block.optionListSize = readLE16(raw, kOptionSizeOffset);
    // A stated size of 60 keeps 44 bytes here, while optionListSize stays 60.
    const std::size_t stored = std::min<std::size_t>(block.optionListSize, kOptionListCapacity);
    block.optionList.assign(
        raw.begin() + kOptionListOffset, raw.begin() + kOptionListOffset + stored);
    return block;
}

NuFXAttributeBytes NuFXAttributeBlock::encode() const
{
    using namespace nufxblock;
    NuFXAttributeBytes raw {};
    writeLE16(raw, kFileSysIDOffset, fileSysID);
    writeLE16(raw, kFileSysInfoOffset, fileSysInfo);
    writeLE32(raw, kAccessOffset, access);
    writeLE16(raw, kStorageTypeOffset, storageType);
    const DateTimeRecord &w = archiveWhen;
    const std::uint8_t when[8]
        = { w.second, w.minute, w.hour, w.year, w.day, w.month, w.filler, w.weekDay };
    std::copy_n(when, 8, raw.begin() + kArchiveWhenOffset);
    // With a size of 0 the list is not written, even if optionList holds bytes.
    if (optionListSize != 0) {
        writeLE16(raw, kOptionSizeOffset, optionListSize);
        const std::size_t stored
            = std::min({ optionList.size(), std::size_t(optionListSize), kOptionListCapacity });
        std::copy_n(optionList.begin(), stored, raw.begin() + kOptionListOffset);
    }
    return raw;
}

namespace {
std::once_flag defaultFilled;
NuFXAttributeBytes defaultBlock {};

void fillDefault(UnixTime launchTime)
{
    NuFXAttributeBlock block;
    block.fileSysID = 1; // ProDOS
    block.fileSysInfo = '/';
    block.access = 0xE3; // destroy, rename, backup, write, read
    block.storageType = 0;
    block.archiveWhen = UNIXTimeToDateTime(launchTime);
    defaultBlock = block.encode();
}
} // namespace

void fillDefaultExtendedAttributes(UnixTime launchTime)
{
    std::call_once(defaultFilled, fillDefault, launchTime);
}

const NuFXAttributeBytes &defaultExtendedAttributes()
{
    // The current time is taken on each call but used only if the block is still unfilled.
    std::call_once(defaultFilled, fillDefault, UnixTime(std::time(nullptr)));
    return defaultBlock;
}

} // namespace quillane::core
