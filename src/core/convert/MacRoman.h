#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillane::core {

// Apple II and Mac record names are Mac OS Roman bytes; the host speaks UTF-8.
std::string macRomanToUtf8(std::string_view macRoman);

// nullopt when the text is not valid UTF-8 or holds a character Mac OS Roman cannot write.
std::optional<std::string> utf8ToMacRoman(std::string_view utf8);

} // namespace quillane::core
