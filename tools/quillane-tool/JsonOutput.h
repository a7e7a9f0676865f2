// SPDX-License-Identifier: Apache-2.0
#pragma once

// The JSON forms of list and tree: an object with "format" (the version of this layout; keys
// are only ever added within one format) and the entries, dates given both as numbers and as
// ISO 8601 local date-times.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>

namespace quillane::tool {

inline constexpr int kJsonFormat = 1;

// "1998-03-01T12:00:00" in the local time zone; null for 0, NuFX's "no date".
nlohmann::ordered_json isoLocalDateTime(std::int64_t unixTime);

// Writes {"format": 1, "<key>": entries} to standard output.
void printJsonDocument(std::string_view key, nlohmann::ordered_json entries);

} // namespace quillane::tool
