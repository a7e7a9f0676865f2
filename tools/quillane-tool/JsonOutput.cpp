// SPDX-License-Identifier: Apache-2.0
#include "JsonOutput.h"

#include <ctime>
#include <iostream>

namespace quillane::tool {

nlohmann::ordered_json isoLocalDateTime(std::int64_t unixTime)
{
    if (unixTime == 0)
        return nullptr;
    const auto t = static_cast<std::time_t>(unixTime);
    std::tm parts {};
    if (!localtime_r(&t, &parts))
        return nullptr;
    char text[40];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts) == 0)
        return nullptr;
    return text;
}

void printJsonDocument(std::string_view key, nlohmann::ordered_json entries)
{
    nlohmann::ordered_json document;
    document["format"] = kJsonFormat;
    document[std::string(key)] = std::move(entries);
    std::cout << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

} // namespace quillane::tool
