// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillane::document::save {

// Mirror files are read and written by path, and so is a file's AppleDouble companion ("._"
// in front of its name): a path must stay below PATH_MAX with that companion's two bytes.
bool fitsPathLimit(const std::filesystem::path &path);
// The same for a path of pathBytes whose last component has nameBytes.
bool fitsPathLimit(std::size_t pathBytes, std::size_t nameBytes);

// What of the mirror a save cannot reach: entries whose path is too long for fitsPathLimit,
// and folders that cannot be listed; relative to the mirror, at most `limit` of them (a walk
// by descriptors, so it reaches every depth the others cannot).
std::vector<std::string> unreachableMirrorEntries(
    const std::filesystem::path &mirror, std::size_t limit = 10);

// One regular file of the mirror as one walk found it.
struct ScannedFile {
    std::string relative; // its path in the mirror
    struct stat info { }; // lstat of the file
    std::optional<struct stat> companion; // lstat of its "._" companion, when it has one
};

// One walk of the mirror for a save: every regular file whose name does not begin with "."
// (hidden folders are entered, as the document's own listing does), each folder's entries in
// name order, a folder before what it holds; and what cannot be reached, as above (when that
// is not empty, the walk stopped early and `files` is incomplete).
struct MirrorScan {
    std::vector<ScannedFile> files;
    std::vector<std::string> unreachable;
};
MirrorScan scanMirror(const std::filesystem::path &mirror, std::size_t limit = 10);

} // namespace quillane::document::save
