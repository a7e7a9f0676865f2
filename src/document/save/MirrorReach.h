// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace quillane::document::save {

// Mirror files are read and written by path, and so is a file's AppleDouble companion ("._"
// in front of its name): a path must stay below PATH_MAX with that companion's two bytes.
bool fitsPathLimit(const std::filesystem::path &path);

// What of the mirror a save cannot reach: entries whose path is too long for fitsPathLimit,
// and folders that cannot be listed; relative to the mirror, at most `limit` of them (a walk
// by descriptors, so it reaches every depth the others cannot).
std::vector<std::string> unreachableMirrorEntries(
    const std::filesystem::path &mirror, std::size_t limit = 10);

} // namespace quillane::document::save
