// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quillane::core {

// The whole of a file, for the viewers and picture converters; nothing for a folder, a missing
// file or a read error (never an exception).
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path &path);

} // namespace quillane::core
