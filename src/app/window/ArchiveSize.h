#pragma once

#include <cstdint>
#include <filesystem>

namespace quillane::app {

// Size of every file of a work mirror in KiB, rounded down: data plus resource fork of each
// file, hidden files included. Folders and entries whose attributes cannot be read add
// nothing. An AppleDouble companion ("._NAME") is not counted on its own: it holds the
// resource fork, which is already counted with its file.
std::uint64_t archiveSizeKiB(const std::filesystem::path &mirror);

} // namespace quillane::app
