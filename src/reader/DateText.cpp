// SPDX-License-Identifier: Apache-2.0
#include "reader/DateText.h"

#include <ctime>

namespace quillane::reader {

std::string formatDate(std::int64_t unixTime)
{
    const auto seconds = static_cast<std::time_t>(unixTime);
    std::tm parts {};
    if (static_cast<std::int64_t>(seconds) != unixTime || !localtime_r(&seconds, &parts))
        return {};
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%d %b %Y", &parts);
    return std::string(text, length);
}

} // namespace quillane::reader
