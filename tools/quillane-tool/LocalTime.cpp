// SPDX-License-Identifier: Apache-2.0
#include "LocalTime.h"

#include "reader/LocalTime.h"

#include <ctime>

namespace quillane::tool {

namespace {

// Years 1000 to 9999 are written digit by digit; any other year goes through strftime, which gives
// nullopt when the text does not fit the buffer.
std::optional<std::string> text(const std::tm &parts, char separator)
{
    char out[48];
    const int year = parts.tm_year + 1900;
    if (year >= 1000 && year <= 9999) {
        const auto two = [](char *at, int n) {
            at[0] = char('0' + n / 10);
            at[1] = char('0' + n % 10);
        };
        // Division cuts out each digit: 1998 gives 1998 / 1000 = 1, then 19 % 10 = 9, 199 % 10 = 9
        // and 1998 % 10 = 8.
        out[0] = char('0' + year / 1000);
        out[1] = char('0' + year / 100 % 10);
        out[2] = char('0' + year / 10 % 10);
        out[3] = char('0' + year % 10);
        out[4] = '-';
        // tm_mon counts from 0, so March is 2 and comes out as "03".
        two(out + 5, parts.tm_mon + 1);
        out[7] = '-';
        two(out + 8, parts.tm_mday);
        out[10] = separator;
        two(out + 11, parts.tm_hour);
        out[13] = ':';
        two(out + 14, parts.tm_min);
        out[16] = ':';
        two(out + 17, parts.tm_sec);
        // No terminating zero was written, so the length is given: ten characters of date, the
        // separator, eight of time.
        return std::string(out, 19);
    }
    const char format[] = { '%', 'Y', '-', '%', 'm', '-', '%', 'd', separator, '%', 'H', ':', '%',
        'M', ':', '%', 'S', '\0' };
    if (std::strftime(out, sizeof out, format, &parts) == 0)
        return std::nullopt;
    return std::string(out);
}

} // namespace

std::optional<std::string> localDateTimeText(std::int64_t unixTime, char separator)
{
    std::tm parts {};
    if (!reader::localTime(unixTime, parts))
        return std::nullopt;
    return text(parts, separator);
}

} // namespace quillane::tool
