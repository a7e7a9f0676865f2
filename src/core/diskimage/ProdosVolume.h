// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/diskimage/DiskDevice.h"
#include "core/diskimage/DiskEntry.h"

#include <optional>
#include <string>
#include <vector>

namespace quillane::core {

// Reads a ProDOS volume: the volume directory, subdirectories at any depth, seedling, sapling
// and tree files, extended files with a resource fork, sparse files. Damage (pointers past the
// end, directory loops, bad entry sizes) ends up in the listing's problems; nothing reads
// outside the image or allocates more than the image holds.
class ProdosVolume {
public:
    ProdosVolume() = delete;

    // Whether block 2 holds a sane volume directory header.
    static bool probe(const DiskDevice &device);
    static DiskListing list(const DiskDevice &device);
    // One fork's bytes; a block that cannot be read gives zeros and a text in *problem.
    static std::vector<std::uint8_t> readFork(const DiskDevice &device, const DiskEntry &entry,
        DiskFork fork, std::string *problem = nullptr);
};

// A ProDOS date and time (date word, time word) as a time, nothing for "no date" or an
// impossible one.
std::optional<UnixTime> prodosDateTime(std::uint16_t date, std::uint16_t time);

} // namespace quillane::core
