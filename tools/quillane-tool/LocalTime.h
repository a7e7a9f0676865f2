// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillane::tool {

// "1998-03-01 12:00:00" (separator ' ') or "1998-03-01T12:00:00" (separator 'T') in the local
// time zone, as strftime's "%Y-%m-%d %H:%M:%S" gives it; nothing when the time cannot be
// converted (through reader::localTime, fast for the many close dates of a listing).
std::optional<std::string> localDateTimeText(std::int64_t unixTime, char separator);

} // namespace quillane::tool
