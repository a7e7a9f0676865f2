// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillane::reader {

// &, <, >, " and ' become character references, so outside text never turns into markup.
std::string escapeHtml(std::string_view text);

// Breaks a text into lines of at most lineSize characters with "<br>", preferring the space
// nearest the end of each line and hyphenating ("-<br>") a run without one. The text is read
// from its end. A character reference counts as one character and is never split.
std::string insertBreaks(std::string_view text, std::size_t lineSize);

} // namespace quillane::reader
