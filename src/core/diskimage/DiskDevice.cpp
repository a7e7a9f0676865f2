// SPDX-License-Identifier: Apache-2.0
#include "core/diskimage/DiskDevice.h"

#include <algorithm>

namespace quillane::core {

namespace {

// A track's 16 sectors as 16 half blocks: DOS sector s is half block kHalfBlock[s] of its
// track (block 8 * track + h / 2, first or second 256 bytes by h % 2). The list is its own
// inverse, so it also names the DOS sector that holds half block h.
constexpr std::array<std::uint8_t, 16> kHalfBlock
    = { 0, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 15 };

constexpr std::uint32_t kSectorsPerTrack = 16;
constexpr std::uint32_t kTrackBytes = kSectorsPerTrack * 256;

} // namespace

DiskDevice::DiskDevice(std::span<const std::uint8_t> bytes, SectorOrder order)
    : bytes_(bytes)
    , order_(order)
    , blockCount_(
          static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes.size() / 512, 0xFFFFFFFF)))
    , trackCount_(static_cast<std::uint32_t>(
          std::min<std::uint64_t>(bytes.size() / kTrackBytes, 0xFFFFFFFF)))
{
}

bool DiskDevice::sectorOffset(
    std::uint32_t track, std::uint32_t sector, std::uint64_t &offset) const
{
    if (sector >= kSectorsPerTrack || track >= trackCount_)
        return false;
    if (order_ == SectorOrder::DOS)
        offset = (std::uint64_t(track) * kSectorsPerTrack + sector) * 256;
    else
        offset = std::uint64_t(track) * kTrackBytes + std::uint64_t(kHalfBlock[sector]) * 256;
    return offset + 256 <= bytes_.size();
}

bool DiskDevice::readSector(std::uint32_t track, std::uint32_t sector, DiskSector &out) const
{
    std::uint64_t offset = 0;
    if (!sectorOffset(track, sector, offset))
        return false;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), 256, out.begin());
    return true;
}

bool DiskDevice::readBlock(std::uint32_t block, DiskBlock &out) const
{
    if (block >= blockCount_)
        return false;
    if (order_ == SectorOrder::ProDOS) {
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(std::uint64_t(block) * 512), 512,
            out.begin());
        return true;
    }
    // A DOS-order image: the block's two halves are two sectors of its track.
    const std::uint32_t track = block / 8;
    const std::uint32_t first = (block % 8) * 2;
    DiskSector half;
    for (std::uint32_t h = 0; h < 2; ++h) {
        if (!readSector(track, kHalfBlock[first + h], half))
            return false;
        std::copy(half.begin(), half.end(), out.begin() + h * 256);
    }
    return true;
}

} // namespace quillane::core
