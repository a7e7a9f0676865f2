// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/diskimage/DiskDevice.h"
#include "core/diskimage/DiskEntry.h"

#include <string>
#include <vector>

namespace quillane::core {

// Reads a DOS 3.3 disk: the VTOC, the catalog chain and each file's track/sector lists. Files
// come out as ProDOS would hold them: T, I, A, B, S, R become TXT, INT, BAS, BIN (load address
// as aux type), $F2 and REL, and the length words of I, A and B files are honoured and left out.
class Dos33Volume {
public:
    Dos33Volume() = delete;

    // How well the disk reads as DOS 3.3 in the device's order: 0 for not at all, else the
    // number of catalog sectors the chain visits (the wrong order cuts the chain short).
    static int probe(const DiskDevice &device);
    static DiskListing list(const DiskDevice &device);
    static std::vector<std::uint8_t> readFork(
        const DiskDevice &device, const DiskEntry &entry, std::string *problem = nullptr);
};

} // namespace quillane::core
