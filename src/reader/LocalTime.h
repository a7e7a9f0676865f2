// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <ctime>

namespace quillane::reader {

// localtime_r for the many close dates of a listing: the local fields of unixTime, false when
// the time cannot be converted. The zone's offset is looked up once an hour of time, and kept
// for that hour when it is the same at both of its ends (per thread).
bool localTime(std::int64_t unixTime, std::tm &parts);

} // namespace quillane::reader
