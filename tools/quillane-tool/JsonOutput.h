// SPDX-License-Identifier: Apache-2.0
#pragma once

// The JSON forms of list and tree: an object with "format" (the version of this layout; keys
// are only ever added within one format) and the entries, dates given both as numbers and as
// ISO 8601 local date-times.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace quillane::tool {

inline constexpr int kJsonFormat = 1;

// "1998-03-01T12:00:00" in the local time zone; null for 0, NuFX's "no date".
nlohmann::ordered_json isoLocalDateTime(std::int64_t unixTime);

// Writes {"format": 1, "<key>": entries} to standard output.
void printJsonDocument(std::string_view key, nlohmann::ordered_json entries);

// printJsonDocument's layout a piece at a time, for long documents: its start up to the
// entries' "[", each entry's dump(2) lines indented to its depth (appendIndentedLines), and
// its end (after no entry, or after the last).
std::string jsonDocumentStart(std::string_view key);
std::string_view jsonDocumentEnd(bool empty);
void appendIndentedLines(std::string &out, std::string_view text, std::string_view indent);

// Text held until a block of it is ready, then written to standard output (flushed, and
// failures reported, at the end of the program).
class BlockOutput {
public:
    std::string &text() { return out_; }
    void writeBlock()
    {
        if (out_.size() >= kBlock)
            write();
    }
    void write();

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    std::string out_;
};

} // namespace quillane::tool
