// SPDX-License-Identifier: Apache-2.0
#include "core/convert/DateTime.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

namespace quillane::core {

namespace {

// Days from 1 January 1970 to the given date of the proleptic Gregorian calendar (month 1-12).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

std::int64_t offsetByLibrary(std::int64_t time)
{
    const auto seconds = static_cast<std::time_t>(time);
    std::tm parts {};
    if (!localtime_r(&seconds, &parts))
        return 0;
    return parts.tm_gmtoff;
}

// The local zone's offset from UTC at that instant, by the zone's own rules for that date.
// localtime_r sets up the zone once and, unlike mktime, does not look at the zone file again
// on every call; a listing converts many close dates, so the offset is asked once an hour of
// time and kept for the hour when it is the same at both of its ends (per thread, and for the
// TZ it was asked under).
// The TZ the offsets are asked under, "\x01" for none.
std::string_view currentZone()
{
    const char *tz = std::getenv("TZ");
    return tz ? std::string_view(tz) : std::string_view("\x01");
}

std::int64_t offsetAt(std::int64_t time, std::string_view zone)
{
    constexpr std::int64_t kHour = 3600;
    struct Hour {
        std::string zone;
        std::int64_t start = -1;
        bool even = false;
        std::int64_t offset = 0;
    };
    thread_local Hour hour;
    const std::int64_t start = time - ((time % kHour) + kHour) % kHour;
    if (hour.start != start || hour.zone != zone) {
        hour.zone = zone;
        hour.start = start;
        hour.offset = offsetByLibrary(start);
        hour.even = hour.offset == offsetByLibrary(start + kHour - 1);
    }
    return hour.even ? hour.offset : offsetByLibrary(time);
}

} // namespace

UnixTime DateTimeToUNIXTime(const DateTimeRecord &record)
{
    // The wall-clock time counted as if it were UTC; out-of-range fields carry over as mktime
    // would carry them (31 February is 2 or 3 March).
    std::int64_t year = record.year < 40 ? 2000 + record.year : 1900 + record.year;
    year += record.month / 12;
    const unsigned month = record.month % 12 + 1;
    const std::int64_t wall = (daysFromCivil(year, month, 1) + record.day) * 86400
        + std::int64_t(record.hour) * 3600 + std::int64_t(record.minute) * 60 + record.second;
    // The instant whose local time that is: the offset at a first guess, then at the result,
    // which settles unless the time falls in the hour summer time skips; that hour is read with
    // the offset before the change (02:30 on the spring day is 03:30 summer time).
    const std::string_view zone = currentZone();
    const std::int64_t first = offsetAt(wall, zone);
    const std::int64_t second = offsetAt(wall - first, zone);
    if (second == first)
        return wall - first;
    const std::int64_t third = offsetAt(wall - second, zone);
    if (third == second)
        return wall - second;
    return wall - std::min(first, second);
}

DateTimeRecord UNIXTimeToDateTime(UnixTime time)
{
    DateTimeRecord record;
    const auto seconds = static_cast<std::time_t>(time);
    std::tm parts {};
    if (static_cast<UnixTime>(seconds) != time || !localtime_r(&seconds, &parts))
        return record;
    record.second = static_cast<std::uint8_t>(parts.tm_sec);
    record.minute = static_cast<std::uint8_t>(parts.tm_min);
    record.hour = static_cast<std::uint8_t>(parts.tm_hour);
    record.year = static_cast<std::uint8_t>(parts.tm_year); // modulo 256, as the format keeps it
    record.day = static_cast<std::uint8_t>(parts.tm_mday - 1);
    record.month = static_cast<std::uint8_t>(parts.tm_mon);
    record.filler = 0;
    record.weekDay = static_cast<std::uint8_t>(parts.tm_wday + 1);
    return record;
}

} // namespace quillane::core
