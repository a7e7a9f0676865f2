// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "core/item/PackrillArchiveItem.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quillane::archive {

// The entries of a Binary II archive, from its own 128-byte headers (Apple II File Type Note
// $E0/$8000), for files that NufxLib will not open because they are Binary II archives rather
// than a NuFX archive inside a Binary II wrapper. No data is read, and the items have no owner.
std::optional<std::vector<core::PackrillArchiveItem>> listBinaryII(
    const std::filesystem::path &path, Error *error = nullptr);

// One entry with where its data lies in the file (for extracting it).
struct BinaryIIEntry {
    core::PackrillArchiveItem item;
    std::uint64_t dataOffset = 0;
    std::uint32_t length = 0; // the data's bytes (its EOF)
    bool isDirectory = false;
    bool isSqueezed = false; // the data is compressed by "squeeze"
    bool isEncrypted = false;
};
std::optional<std::vector<BinaryIIEntry>> listBinaryIIEntries(
    const std::filesystem::path &path, Error *error = nullptr);

} // namespace quillane::archive
