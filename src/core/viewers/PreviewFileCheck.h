// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>

namespace quillane::core {

// The ProDOS file type and auxiliary type of a work-mirror file, as its host type and creator
// codes say (not its NuFX attribute block), for choosing a preview. Both outputs are 0 and the
// result false when the file's attributes cannot be read; the error then goes to the log
// as one line (diagnostics::report).
bool checkFileAtPath(
    const std::filesystem::path &path, std::uint32_t &fileType, std::uint32_t &auxType);

} // namespace quillane::core
