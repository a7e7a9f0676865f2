// SPDX-License-Identifier: Apache-2.0
#include "reader/LocalTime.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace quillane::reader {

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

// The local fields of the first second of an hour of time, when the whole hour has one offset
// (checked at its last second, which also catches a leap second inside it).
struct Hour {
    std::string zone; // TZ when it was worked out ("\x01" for none)
    std::int64_t start = -1;
    bool even = false;
    std::tm first {};
};

bool sameClock(const std::tm &a, const std::tm &b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday
        && a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// The fields of first + seconds, when that stays on first's day.
bool advance(const std::tm &first, std::int64_t seconds, std::tm &out)
{
    const std::int64_t ofDay = first.tm_hour * kHour + first.tm_min * 60 + first.tm_sec + seconds;
    if (ofDay >= kDay)
        return false;
    out = first;
    out.tm_hour = int(ofDay / kHour);
    out.tm_min = int(ofDay / 60 % 60);
    out.tm_sec = int(ofDay % 60);
    return true;
}

} // namespace

bool localTime(std::int64_t unixTime, std::tm &parts)
{
    thread_local Hour hour;
    const std::int64_t start = unixTime - ((unixTime % kHour) + kHour) % kHour;
    const char *tz = std::getenv("TZ");
    const std::string_view zone = tz ? std::string_view(tz) : std::string_view("\x01");
    if (hour.start != start || hour.zone != zone) {
        hour.zone = zone;
        hour.start = start;
        hour.even = false;
        const std::time_t first = static_cast<std::time_t>(start);
        const std::time_t last = static_cast<std::time_t>(start + kHour - 1);
        std::tm atLast {};
        std::tm reckoned {};
        if (static_cast<std::int64_t>(first) == start && localtime_r(&first, &hour.first)
            && localtime_r(&last, &atLast) && hour.first.tm_gmtoff == atLast.tm_gmtoff
            && hour.first.tm_isdst == atLast.tm_isdst && advance(hour.first, kHour - 1, reckoned))
            hour.even = sameClock(reckoned, atLast);
    }
    if (hour.even && advance(hour.first, unixTime - start, parts))
        return true;
    const auto t = static_cast<std::time_t>(unixTime);
    return static_cast<std::int64_t>(t) == unixTime && localtime_r(&t, &parts) != nullptr;
}

} // namespace quillane::reader
