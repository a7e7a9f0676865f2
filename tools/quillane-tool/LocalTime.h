// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillane::tool {

// "1998-03-01 12:00:00" (separator ' ') or "1998-03-01T12:00:00" (separator 'T') in the local
// time zone, as strftime's "%Y-%m-%d %H:%M:%S" gives it; nothing when the time cannot be
// converted. A listing converts thousands of dates that lie close together: the zone's offset
// is looked up once an hour of time, where it is the same at both ends of the hour.
std::optional<std::string> localDateTimeText(std::int64_t unixTime, char separator);

} // namespace quillane::tool
