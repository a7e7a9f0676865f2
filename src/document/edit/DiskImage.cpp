// SPDX-License-Identifier: Apache-2.0
#include "document/edit/DiskImage.h"

namespace quillane::document::edit {

// Derives block size and count from the length alone. 838400 bytes leave 256 over at 512, so they
// become 1600 blocks of 524; size 0 passes the first division but fails the minimum.
std::optional<DiskImageGeometry> diskImageGeometry(std::uint64_t size)
{
    DiskImageGeometry geometry;
    if (size % 512 == 0)
        geometry.blockSize = 512;
    else if (size % 524 == 0)
        geometry.blockSize = 524;
    else
        return std::nullopt;
    const std::uint64_t count = size / geometry.blockSize;
    if (count < kMinimumDiskBlocks || count > kMaximumDiskBlocks)
        return std::nullopt;
    // The range check above makes the count fit 32 bits.
    geometry.blockCount = static_cast<std::uint32_t>(count);
    return geometry;
}

} // namespace quillane::document::edit
