// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/convert/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillane::core {

enum class DiskFileSystem { ProDOS, DOS33 };
enum class DiskFork { Data, Resource };

// Where one ProDOS fork's bytes are: its storage type (1 seedling, 2 sapling, 3 tree; 0 none),
// key block and length.
struct ProdosForkPlace {
    std::uint8_t storageType = 0;
    std::uint16_t keyBlock = 0;
    std::uint32_t eof = 0;
};

// One file or folder of a disk volume, with the attributes an archive record has.
struct DiskEntry {
    std::string name; // as the volume holds it, lower-case letters applied
    int parent = -1; // index of the folder entry that holds it; -1 for the volume directory
    bool isDirectory = false;
    std::uint8_t fileType = 0; // ProDOS type (DOS 3.3 types mapped)
    std::uint16_t auxType = 0;
    std::uint8_t storageType = 0; // ProDOS storage type (DOS 3.3 files: 1)
    std::uint8_t access = 0;
    std::optional<UnixTime> creationDate;
    std::optional<UnixTime> modificationDate;
    std::uint32_t dataLength = 0;
    std::uint32_t resourceLength = 0;
    bool hasResourceFork = false;
    std::uint32_t blocksUsed = 0; // ProDOS blocks, or DOS sectors

    // Where to read it.
    ProdosForkPlace dataPlace;
    ProdosForkPlace resourcePlace;
    std::uint8_t dosListTrack = 0; // first track/sector list sector
    std::uint8_t dosListSector = 0;
    std::uint8_t dosType = 0; // the catalog's type byte without the lock bit
};

// What a volume holds: its entries in walk order (a folder before its contents) and the
// problems met on the way. A damaged volume lists what could be read.
struct DiskListing {
    DiskFileSystem fileSystem = DiskFileSystem::ProDOS;
    std::string volumeName; // the ProDOS name, or "DOS 3.3 volume 254"
    std::uint32_t totalBlocks = 0;
    std::optional<UnixTime> creationDate;
    std::optional<UnixTime> modificationDate;
    std::uint8_t access = 0;
    std::vector<DiskEntry> entries;
    std::vector<std::string> problems;

    // The entry's path below the volume: names joined by "/", outermost first.
    std::vector<std::string> pathComponents(std::size_t index) const;
};

} // namespace quillane::core
