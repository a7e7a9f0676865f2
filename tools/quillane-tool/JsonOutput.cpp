// SPDX-License-Identifier: Apache-2.0
#include "JsonOutput.h"

#include "LocalTime.h"

#include <iostream>

namespace quillane::tool {

// Produces the JSON listings in two ways with one layout: printJsonDocument dumps a finished
// value, while jsonDocumentStart, appendIndentedLines and jsonDocumentEnd let a caller build the
// text in pieces. The handwritten pieces must match dump(2)'s spacing, so a change to either way
// needs the same in the other.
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
    // The replace handler turns invalid UTF-8 in names into U+FFFD, where the default would throw.
    std::cout << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

std::string jsonDocumentStart(std::string_view key)
{
    return "{\n  \"format\": " + std::to_string(kJsonFormat) + ",\n  \"" + std::string(key)
        + "\": [";
}

std::string_view jsonDocumentEnd(bool empty)
{
    // dump(2) writes an empty array as "[]", so only a list with entries gets a line break before
    // its "]".
    return empty ? "]\n}\n" : "\n  ]\n}\n";
}

void appendIndentedLines(std::string &out, std::string_view text, std::string_view indent)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out += indent;
        out.append(text, at, end - at);
        if (end < text.size())
            out += '\n';
        at = end + 1;
    }
}

void BlockOutput::write()
{
    std::cout.write(out_.data(), static_cast<std::streamsize>(out_.size()));
    out_.clear();
}

} // namespace quillane::tool
