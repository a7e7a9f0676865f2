// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "core/item/PackrillArchiveItem.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quillane::document {

// What opening an archive into a mirror needs of the host, checked before the first record is
// written, so that an archive too big for the disk fails with a sentence, not halfway through.

// The bytes the mirror will hold: every fork expanded (companions and attributes aside).
std::uint64_t expandedSizeOf(const std::vector<core::PackrillArchiveItem> &items);

// Nothing when the work area's file system has room for `needed` bytes (with a margin); else
// the error that names the archive, what it needs and what is free.
std::optional<Error> roomForMirror(const std::filesystem::path &archive,
    const std::filesystem::path &mirror, std::uint64_t needed);

// The error of an open that ran out of memory.
Error outOfMemoryOpening(const std::filesystem::path &archive);

// "1.2 GB", "340 KB": sizes in messages.
std::string byteCountText(std::uint64_t bytes);

} // namespace quillane::document
