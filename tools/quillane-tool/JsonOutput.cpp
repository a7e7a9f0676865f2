// SPDX-License-Identifier: Apache-2.0
#include "JsonOutput.h"

#include "LocalTime.h"

#include <iostream>

namespace quillane::tool {

nlohmann::ordered_json isoLocalDateTime(std::int64_t unixTime)
{
    if (unixTime == 0)
        return nullptr;
    if (auto text = localDateTimeText(unixTime, 'T'))
        return std::move(*text);
    return nullptr;
}

void printJsonDocument(std::string_view key, nlohmann::ordered_json entries)
{
    nlohmann::ordered_json document;
    document["format"] = kJsonFormat;
    document[std::string(key)] = std::move(entries);
    std::cout << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

} // namespace quillane::tool
