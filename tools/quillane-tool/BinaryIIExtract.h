// SPDX-License-Identifier: Apache-2.0
#pragma once

// extract of a Binary II archive (not a NuFX archive in a Binary II wrapper, which NufxLib
// reads): its entries come from their own headers, as NuLib2 extracts them.
#include <filesystem>
#include <string>
#include <vector>

namespace quillane::tool {

enum class BinaryIIForks { AppleDouble, Naps, None };

// The entries at and under paths (all when empty) into directory; the exit status.
int extractBinaryII(const std::filesystem::path &archive, const std::vector<std::string> &paths,
    const std::filesystem::path &directory, BinaryIIForks forks, bool overwrite);

} // namespace quillane::tool
