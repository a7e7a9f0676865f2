// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>

namespace quillane::app {

// Size in KiB, rounded down, of what a save would store from a work mirror: data plus
// resource fork of every file. Folders and entries whose attributes cannot be read add
// nothing; hidden files (names beginning with ".", AppleDouble companions among them) are
// never stored and add nothing either.
std::uint64_t archiveSizeKiB(const std::filesystem::path &mirror);

} // namespace quillane::app
