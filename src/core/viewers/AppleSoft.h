// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quillane::core {

// Lists a tokenized Applesoft BASIC program (ProDOS type $FC, loaded at $0801) as text, one
// line per program line: " 10  PRINT \"HI\"\n". Stateless; the token table is the resource
// "AppleSoft" (JSON object from decimal token text to keyword), read on every call.
class AppleSoft {
public:
    // Nothing when the token table resource is missing; otherwise the listing, which ends
    // early (with what was listed so far) at a link that leaves the image or loops back.
    static std::optional<std::string> generateListing(std::span<const std::uint8_t> image);

    // The same with the token table given as resource bytes (nothing = missing resource).
    // Bytes that are not a JSON object act as an empty table, so every token reads " ERROR ".
    static std::optional<std::string> generateListing(
        std::span<const std::uint8_t> image, std::optional<std::span<const unsigned char>> table);

    static constexpr std::uint32_t kLoadAddress = 0x0801;
};

} // namespace quillane::core
