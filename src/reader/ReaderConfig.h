// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillane::reader {

// The two plug-ins read archives alike except for the points that this switch decides (comments,
// logging, the total size as text, and what an unreadable filename thread does).
enum class Variant { Preview, Importer };

// What the reader borrows from its host: the program-wide type name table, the date rule and
// the text decoding live in the core library, and the reader itself stays free of any library
// but the standard one. A missing function falls back to a neutral answer.
struct Conversions {
    // Three-letter ProDOS type name, "???" above 255.
    std::string (*fileTypeName)(std::uint32_t fileType) = nullptr;
    // A NuFX date-time record packed into 8 bytes (second in the lowest) to seconds since 1970.
    std::int64_t (*dateTimeToUnixTime)(std::uint64_t packedRecord) = nullptr;
    // Record names and comments are Mac OS Roman bytes; the answer is UTF-8.
    std::string (*decodeText)(std::string_view bytes) = nullptr;
    // The system log; the importer variant never calls it.
    void (*log)(const char *message) = nullptr;
};

struct ReaderConfig {
    Variant variant = Variant::Preview;
    Conversions conversions;
    // For a reader that shows no other date: the creation and archiving dates are left 0 and
    // their text empty, saving two date conversions a record.
    bool onlyModificationDate = false;
};

} // namespace quillane::reader
