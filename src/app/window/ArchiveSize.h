// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/tree/NUTree.h"

#include <cstdint>
#include <filesystem>

namespace quillane::app {

// Size in KiB, rounded down, of what a save would store from a work mirror: data plus
// resource fork of every file. Folders and entries whose attributes cannot be read add
// nothing; hidden files (names beginning with ".", AppleDouble companions among them) are
// never stored and add nothing either.
std::uint64_t archiveSizeKiB(const std::filesystem::path &mirror);

// The same from a tree whose nodes carry their files' sizes (both forks), as the open builds
// it from what it wrote: no walk of the mirror, which takes seconds at 100,000 files. Mirror
// files only (no damaged rows, nothing inside a disk image); hidden names add nothing.
std::uint64_t archiveSizeKiB(const core::TreeRoots &roots);

} // namespace quillane::app
