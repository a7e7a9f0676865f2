// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillane::test {

// What `nulib2 -xe` extracts from an archive: every file it writes, by its path relative to
// the extraction folder, with its bytes. Nothing when nulib2 fails (its output in *why).
using ExtractedTree = std::map<std::string, std::vector<unsigned char>>;
std::optional<ExtractedTree> nulibExtractTree(
    const std::filesystem::path &archive, std::string *why = nullptr);

} // namespace quillane::test
