// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/diskimage/DiskDevice.h"
#include "core/diskimage/DiskEntry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::core {

// Where an image's disk data lies in its bytes and in which sector orders to try it.
struct DiskImageLayout {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::vector<SectorOrder> orders; // in the order to try
};

inline constexpr std::uint64_t kFloppy140K = 143360;
// The largest ProDOS volume: 65,535 blocks.
inline constexpr std::uint64_t kLargestProdosVolume = 65535ull * 512;

// A ProDOS or DOS 3.3 volume read from a disk image held in memory. Images of other file
// systems (Pascal, CP/M, HFS) and bytes that are no image give nothing: they stay opaque.
class DiskImage {
public:
    // A NuFX disk record's image: always in ProDOS block order.
    static DiskImageLayout layoutForDiskRecord(std::uint64_t size);
    // A data file that holds an image by its name and size: .po and .hdv (whole blocks),
    // .do and .dsk (140K, DOS order first), .2mg (its header says where and how); nothing for
    // any other name or a size that does not fit.
    static std::optional<DiskImageLayout> layoutForFileName(
        std::string_view name, std::span<const std::uint8_t> bytes);
    // Whether a name and size can be an image (cheap: no bytes read; .2mg is checked on reading).
    static bool mayBeImageFile(std::string_view name, std::uint64_t size);
    // Whether a file of this size can be an image at all (mayBeImage's first test).
    static bool mayHoldImage(std::uint64_t size);
    // Whether an archive's file of that name and size may hold an image: by its name, or as a
    // disk record (isDiskRecord is asked only when the name does not tell).
    static bool mayBeImage(
        std::string_view fileName, std::uint64_t size, const std::function<bool()> &isDiskRecord);
    // Whether a record's NuFX attribute block says it is a disk record.
    static bool isDiskRecordBlock(std::span<const std::uint8_t> block);

    static std::optional<DiskImage> open(
        std::vector<std::uint8_t> bytes, const DiskImageLayout &layout);

    DiskImage(const DiskImage &) = delete;
    DiskImage &operator=(const DiskImage &) = delete;
    DiskImage(DiskImage &&) noexcept = default;
    DiskImage &operator=(DiskImage &&) noexcept = default;

    const DiskListing &listing() const { return listing_; }
    SectorOrder order() const { return order_; }
    // One fork of one entry; problems (damage) in *problem, what could be read returned.
    std::vector<std::uint8_t> readFork(
        std::size_t entry, DiskFork fork, std::string *problem = nullptr) const;

private:
    DiskImage() = default;
    DiskDevice device() const;

    std::vector<std::uint8_t> bytes_;
    std::uint64_t offset_ = 0;
    std::uint64_t length_ = 0;
    SectorOrder order_ = SectorOrder::ProDOS;
    DiskListing listing_;
};

} // namespace quillane::core
