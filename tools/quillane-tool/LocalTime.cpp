// SPDX-License-Identifier: Apache-2.0
#include "LocalTime.h"

#include <ctime>

namespace quillane::tool {

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

std::optional<std::string> text(const std::tm &parts, char separator)
{
    char out[48];
    const int year = parts.tm_year + 1900;
    if (year >= 1000 && year <= 9999) {
        const auto two = [](char *at, int n) {
            at[0] = char('0' + n / 10);
            at[1] = char('0' + n % 10);
        };
        out[0] = char('0' + year / 1000);
        out[1] = char('0' + year / 100 % 10);
        out[2] = char('0' + year / 10 % 10);
        out[3] = char('0' + year % 10);
        out[4] = '-';
        two(out + 5, parts.tm_mon + 1);
        out[7] = '-';
        two(out + 8, parts.tm_mday);
        out[10] = separator;
        two(out + 11, parts.tm_hour);
        out[13] = ':';
        two(out + 14, parts.tm_min);
        out[16] = ':';
        two(out + 17, parts.tm_sec);
        return std::string(out, 19);
    }
    const char format[] = { '%', 'Y', '-', '%', 'm', '-', '%', 'd', separator, '%', 'H', ':', '%',
        'M', ':', '%', 'S', '\0' };
    if (std::strftime(out, sizeof out, format, &parts) == 0)
        return std::nullopt;
    return std::string(out);
}

// The local fields of the first second of an hour of time, when the whole hour has one offset
// (checked at its last second, which also catches a leap second inside it).
struct Hour {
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

std::optional<std::string> localDateTimeText(std::int64_t unixTime, char separator)
{
    thread_local Hour hour;
    const std::int64_t start = unixTime - ((unixTime % kHour) + kHour) % kHour;
    if (hour.start != start) {
        hour.start = start;
        hour.even = false;
        const std::time_t first = static_cast<std::time_t>(start);
        const std::time_t last = static_cast<std::time_t>(start + kHour - 1);
        std::tm atLast {};
        std::tm reckoned {};
        if (localtime_r(&first, &hour.first) && localtime_r(&last, &atLast)
            && hour.first.tm_gmtoff == atLast.tm_gmtoff && hour.first.tm_isdst == atLast.tm_isdst
            && advance(hour.first, kHour - 1, reckoned))
            hour.even = sameClock(reckoned, atLast);
    }
    std::tm parts {};
    if (!hour.even || !advance(hour.first, unixTime - start, parts)) {
        const auto t = static_cast<std::time_t>(unixTime);
        if (!localtime_r(&t, &parts))
            return std::nullopt;
    }
    return text(parts, separator);
}

} // namespace quillane::tool
