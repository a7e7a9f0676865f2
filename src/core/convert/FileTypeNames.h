// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

namespace quillane::core {

// Three-character ProDOS type names by file type ("TXT", "WP ", "$0D").
extern const char *const gFileTypeNames[256];

// The name of a file type, or "???" above 255.
std::string fileTypeName(std::uint32_t fileType);

} // namespace quillane::core
