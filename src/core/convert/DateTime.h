// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace quillane::core {

// Seconds since 1 January 1970 UTC.
using UnixTime = std::int64_t;

// The 8-byte NuFX date and time, in local time. Years below 40 stand for 2000 to 2039.
struct DateTimeRecord {
    std::uint8_t second = 0;
    std::uint8_t minute = 0;
    std::uint8_t hour = 0;
    std::uint8_t year = 0; // years since 1900
    std::uint8_t day = 0; // day of month - 1
    std::uint8_t month = 0; // 0-11
    std::uint8_t filler = 0;
    std::uint8_t weekDay = 0; // 1 = Sunday ... 7 = Saturday

    friend bool operator==(const DateTimeRecord &, const DateTimeRecord &) = default;
};
static_assert(sizeof(DateTimeRecord) == 8);

// 0 when the record names no time the C library can represent.
UnixTime DateTimeToUNIXTime(const DateTimeRecord &record);

// A time the C library cannot break down gives an all-zero record.
DateTimeRecord UNIXTimeToDateTime(UnixTime time);

} // namespace quillane::core
