// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace quillane::resources {

// The bytes of a resource compiled into the program ("defaultPrefs", "AppleSoft", "65C02",
// "FType", ...), or nothing when no resource has that name.
std::optional<std::span<const unsigned char>> find(std::string_view name);

} // namespace quillane::resources
