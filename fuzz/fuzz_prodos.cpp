// SPDX-License-Identifier: Apache-2.0
// A ProDOS volume from arbitrary bytes: the first byte picks the sector order, the rest is the
// image. Lists it without the probe (so damaged volumes get in), reads every fork, and checks
// that no fork is longer than the image and every entry's parent comes before it.
#include "core/diskimage/DiskImage.h"
#include "core/diskimage/ProdosVolume.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace quillane::core;
    if (size < 1)
        return 0;
    const SectorOrder order = (data[0] & 1) ? SectorOrder::DOS : SectorOrder::ProDOS;
    const std::span<const std::uint8_t> image(data + 1, size - 1);
    const DiskDevice device(image, order);
    const DiskListing listing = ProdosVolume::list(device);
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const DiskEntry &entry = listing.entries[i];
        if (entry.parent >= static_cast<int>(i))
            std::abort();
        for (const DiskFork fork : { DiskFork::Data, DiskFork::Resource }) {
            std::string problem;
            const auto bytes = ProdosVolume::readFork(device, entry, fork, &problem);
            if (bytes.size() > image.size())
                std::abort();
        }
        (void)listing.pathComponents(i);
    }
    // The probing open, as the tree does it.
    std::vector<std::uint8_t> copy(image.begin(), image.end());
    if (auto opened
        = DiskImage::open(std::move(copy), DiskImage::layoutForDiskRecord(image.size())))
        for (std::size_t i = 0; i < opened->listing().entries.size(); ++i)
            (void)opened->readFork(i, DiskFork::Data);
    return 0;
}
