// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

namespace quillane::document::edit {

struct DiskImageGeometry {
    std::uint16_t blockSize = 0; // 512 or 524: the entry's storage type
    std::uint32_t blockCount = 0; // the entry's aux type
};

inline constexpr std::uint32_t kMinimumDiskBlocks = 280;
inline constexpr std::uint32_t kMaximumDiskBlocks = 4194304;

// How an image file of this size is stored, or nothing when it is no disk image we take:
// 512-byte blocks when the size allows them, else 524-byte blocks, and 280 to 4,194,304 of them.
std::optional<DiskImageGeometry> diskImageGeometry(std::uint64_t size);

} // namespace quillane::document::edit
