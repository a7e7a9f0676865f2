// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace quillane::reader {

// The names' one order (base/TextOrder.h), which the window's tree uses too.
// Compares two UTF-8 texts ignoring case, by the collation of the global C++ locale.
int compareCaseInsensitive(std::string_view a, std::string_view b);
// A key whose plain order is compareCaseInsensitive's: for sorting many texts, each made once.
std::wstring caseInsensitiveSortKey(std::string_view text);

} // namespace quillane::reader
