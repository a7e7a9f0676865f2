// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/convert/DateTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillane::core {

// The 64-byte value of a mirror file's "com.apple.NuFX" attribute: what a record needs that the
// host file itself cannot hold. Little-endian; bytes no field fills are zero.
inline constexpr std::size_t kNuFXAttributeBlockSize = 64;
using NuFXAttributeBytes = std::array<std::uint8_t, kNuFXAttributeBlockSize>;

namespace nufxblock {
inline constexpr std::size_t kFileSysIDOffset = 0; // 2 bytes
inline constexpr std::size_t kFileSysInfoOffset = 2; // 2 bytes, the separator character
inline constexpr std::size_t kAccessOffset = 4; // 4 bytes
inline constexpr std::size_t kStorageTypeOffset = 8; // 2 bytes
inline constexpr std::size_t kArchiveWhenOffset = 10; // 8-byte date-time record
inline constexpr std::size_t kOptionSizeOffset = 18; // 2 bytes
inline constexpr std::size_t kOptionListOffset = 20; // up to 44 bytes
inline constexpr std::size_t kOptionListCapacity = kNuFXAttributeBlockSize - kOptionListOffset;
} // namespace nufxblock

// Our own attribute that holds a whole option list when it is longer than the block's 44
// bytes; the block then keeps the true size and the first 44 bytes.
inline constexpr const char *kOptionListAttribute = "com.quillane.OptionList";

// The block's fields, decoded.
struct NuFXAttributeBlock {
    std::uint16_t fileSysID = 0;
    std::uint16_t fileSysInfo = 0;
    std::uint32_t access = 0;
    std::uint16_t storageType = 0;
    DateTimeRecord archiveWhen;
    std::uint16_t optionListSize = 0; // the list's real length, which may exceed the block's room
    std::vector<std::uint8_t> optionList; // at most kOptionListCapacity bytes

    // Fewer than 64 bytes read as if the rest were zero; bytes past 64 are ignored.
    static NuFXAttributeBlock decode(std::span<const std::uint8_t> bytes);
    NuFXAttributeBytes encode() const;

    friend bool operator==(const NuFXAttributeBlock &, const NuFXAttributeBlock &) = default;
};

// Little-endian field access on a block, for the places that rewrite one field in place.
std::uint16_t readLE16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t readLE32(std::span<const std::uint8_t> bytes, std::size_t offset);
void writeLE16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);
void writeLE32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value);

// The process-wide block for files that arrive without one: ProDOS, "/" separator, access
// 0xE3, storage type 0, archived at launch. The first call fills it with the time of that
// call unless fillDefaultExtendedAttributes ran before (the application does so at launch).
const NuFXAttributeBytes &defaultExtendedAttributes();
void fillDefaultExtendedAttributes(UnixTime launchTime);

} // namespace quillane::core
