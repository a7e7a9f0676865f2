// SPDX-License-Identifier: Apache-2.0
#include "core/filetypes/IndexRecord.h"

#include <cstdio>
#include <ostream>

namespace quillane::core {

// Writes one record as a fixed-width table row.
void IndexRecord::Dump(std::ostream &out) const
{
    // Eight hex digits at most fit each 10-column field, so the text takes 32 characters plus the
    // terminator.
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "%10x%10x%10x  ", static_cast<unsigned>(fileType),
        static_cast<unsigned>(auxType), static_cast<unsigned>(flags));
    out << numbers << description;
    if (description.size() < 20)
        out << std::string(20 - description.size(), ' ');
    out << '\n';
}

} // namespace quillane::core
