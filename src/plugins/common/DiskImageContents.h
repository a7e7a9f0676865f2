// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/diskimage/DiskImage.h"
#include "reader/PackrillArchive.h"

#include <optional>
#include <string>
#include <vector>

namespace quillane::plugin {

// One file or folder inside a disk image, as the plug-ins show it.
struct DiskImageRow {
    std::vector<std::string> components; // volume, folders, name
    bool isDirectory = false;
    std::uint32_t fileType = 0;
    std::uint32_t auxType = 0;
    std::optional<core::UnixTime> creationDate;
    std::optional<core::UnixTime> modificationDate;
    std::uint64_t size = 0;
};

// What a record's disk image holds: its volume first, then every entry in walk order. Nothing
// for a record that is no disk image (a disk record, or a data file named .po/.do/.dsk/.2mg/
// .hdv of a fitting size) or whose image holds no ProDOS or DOS 3.3 volume. The thread is
// expanded from the archive's bytes in memory (uncompressed, LZW/1, LZW/2), without NufxLib.
std::optional<std::vector<DiskImageRow>> diskImageContents(
    const reader::PackrillArchive &archive, const reader::PackrillArchiveItem &item);

} // namespace quillane::plugin
