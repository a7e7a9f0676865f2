#include "core/convert/DateTime.h"

#include <ctime>

namespace quillane::core {

UnixTime DateTimeToUNIXTime(const DateTimeRecord &record)
{
    std::tm parts {};
    parts.tm_sec = record.second;
    parts.tm_min = record.minute;
    parts.tm_hour = record.hour;
    parts.tm_mday = record.day + 1;
    parts.tm_mon = record.month;
    parts.tm_year = record.year < 40 ? record.year + 100 : record.year;
    parts.tm_isdst = -1; // let the zone's rules decide for that date
    // mktime answers -1 both for failure and for one second before 1970; it fills tm_wday
    // only when it succeeds.
    parts.tm_wday = -1;
    const std::time_t result = std::mktime(&parts);
    if (result == static_cast<std::time_t>(-1) && parts.tm_wday == -1)
        return 0;
    return static_cast<UnixTime>(result);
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
