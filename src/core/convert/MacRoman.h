// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillane::core {

// Apple II and Mac record names are Mac OS Roman bytes; the host speaks UTF-8.
std::string macRomanToUtf8(std::string_view macRoman);

// nullopt when the text is not valid UTF-8 or holds a character Mac OS Roman cannot write.
std::optional<std::string> utf8ToMacRoman(std::string_view utf8);

// The code point of well-formed UTF-8 (no overlongs, no surrogates) at pos, which moves past
// it; nullopt for a malformed sequence (pos then lies somewhere inside it). pos < text.size().
std::optional<char32_t> nextUtf8CodePoint(std::string_view text, std::size_t &pos);

} // namespace quillane::core
