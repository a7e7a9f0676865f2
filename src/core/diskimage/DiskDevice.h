// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace quillane::core {

// How the 256-byte sectors of a 5.25" disk follow each other in an image file.
enum class SectorOrder {
    ProDOS, // 512-byte blocks in ascending order (.po, .hdv, NuFX disk records)
    DOS, // DOS 3.3 logical sectors, track 0 sector 0 first (.do, .dsk)
};

using DiskBlock = std::array<std::uint8_t, 512>;
using DiskSector = std::array<std::uint8_t, 256>;

// Blocks and sectors of an image held in memory (not owned), in either order. Every read is
// checked against the image's size; a read past the end answers false and fills nothing.
class DiskDevice {
public:
    DiskDevice(std::span<const std::uint8_t> bytes, SectorOrder order);

    SectorOrder order() const { return order_; }
    std::uint32_t blockCount() const { return blockCount_; }
    // Tracks of 16 sectors the image holds whole.
    std::uint32_t trackCount() const { return trackCount_; }
    std::uint64_t byteCount() const { return bytes_.size(); }

    bool readBlock(std::uint32_t block, DiskBlock &out) const;
    bool readSector(std::uint32_t track, std::uint32_t sector, DiskSector &out) const;

private:
    // Where a DOS sector lives in the image, or false past the end.
    bool sectorOffset(std::uint32_t track, std::uint32_t sector, std::uint64_t &offset) const;

    std::span<const std::uint8_t> bytes_;
    SectorOrder order_;
    std::uint32_t blockCount_ = 0;
    std::uint32_t trackCount_ = 0;
};

} // namespace quillane::core
