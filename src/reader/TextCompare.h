#pragma once

#include <string_view>

namespace quillane::reader {

// Compares two UTF-8 texts ignoring case, by the collation of the global C++ locale.
int compareCaseInsensitive(std::string_view a, std::string_view b);

} // namespace quillane::reader
