// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillane::plugin {

// The library file that holds `anchor` (any function of that library), links resolved; empty
// when the loader cannot say.
std::filesystem::path libraryFileOf(const void *anchor);

// The folder of resources that ships in the bundle of the library holding `anchor` (any
// function of that library): "Resources" beside the library file.
std::filesystem::path resourceDirectoryOf(const void *anchor);

// A resource file's bytes, or nothing when it is missing.
std::optional<std::vector<std::uint8_t>> readResource(
    const std::filesystem::path &directory, const std::string &name);

} // namespace quillane::plugin
