// SPDX-License-Identifier: Apache-2.0
#include "reader/TextCompare.h"

#include "base/TextOrder.h"

namespace quillane::reader {

// Both functions pass their texts on unchanged to the shared order in base, so comparing and key
// sorting agree.
int compareCaseInsensitive(std::string_view a, std::string_view b)
{
    return text::compareCaseInsensitive(a, b);
}

std::wstring caseInsensitiveSortKey(std::string_view text)
{
    return text::caseInsensitiveSortKey(text);
}

} // namespace quillane::reader
