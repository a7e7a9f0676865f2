// SPDX-License-Identifier: Apache-2.0
#include "reader/DateText.h"

#include "reader/LocalTime.h"

#include <clocale>
#include <ctime>
#include <string_view>

namespace quillane::reader {

// Formats a Unix time as a local date, or as an empty string when localTime fails. Each thread
// remembers the last text made, reused while day and locale name stay the same.
std::string formatDate(std::int64_t unixTime)
{
    std::tm parts {};
    if (!localTime(unixTime, parts))
        return {};
    // Records made together share their day: its text is made once (for the locale's names).
    struct Day {
        std::string locale;
        int year = -1;
        int month = 0;
        // tm_mday starts at 1, so this initial entry matches no date.
        int day = 0;
        std::string text;
    };
    thread_local Day last;
    const char *locale = std::setlocale(LC_TIME, nullptr);
    const std::string_view names = locale ? locale : "";
    if (parts.tm_year == last.year && parts.tm_mon == last.month && parts.tm_mday == last.day
        && last.locale == names)
        return last.text;
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%d %b %Y", &parts);
    // The name is copied because a later setlocale call may overwrite its string.
    last = { std::string(names), parts.tm_year, parts.tm_mon, parts.tm_mday,
        std::string(text, length) };
    return last.text;
}

} // namespace quillane::reader
