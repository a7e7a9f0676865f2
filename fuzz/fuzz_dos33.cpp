// SPDX-License-Identifier: Apache-2.0
// A DOS 3.3 disk from arbitrary bytes: the first byte picks the sector order, the rest is the
// image. Short inputs are padded with zeros to a 140K disk so that mutations of the VTOC and
// catalog get read. Checks that no file is longer than the disk.
#include "core/diskimage/DiskImage.h"
#include "core/diskimage/Dos33Volume.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace quillane::core;
    if (size < 1)
        return 0;
    const SectorOrder order = (data[0] & 1) ? SectorOrder::DOS : SectorOrder::ProDOS;
    std::vector<std::uint8_t> image(data + 1, data + size);
    if (image.size() < kFloppy140K)
        image.resize(kFloppy140K, 0);
    const DiskDevice device(image, order);
    (void)Dos33Volume::probe(device);
    const DiskListing listing = Dos33Volume::list(device);
    for (const DiskEntry &entry : listing.entries) {
        std::string problem;
        const auto bytes = Dos33Volume::readFork(device, entry, &problem);
        if (bytes.size() > image.size() || bytes.size() != entry.dataLength)
            std::abort();
    }
    const auto layout = DiskImage::layoutForFileName("disk.dsk", image);
    if (layout)
        if (auto opened = DiskImage::open(image, *layout))
            for (std::size_t i = 0; i < opened->listing().entries.size(); ++i)
                (void)opened->readFork(i, DiskFork::Data);
    return 0;
}
