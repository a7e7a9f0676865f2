// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace quillane::core {

// One index record of a file type descriptor file: the description of a file type and
// auxiliary type. The description bytes are copied out of the file.
struct IndexRecord {
    std::uint16_t fileType = 0;
    std::uint32_t auxType = 0;
    std::uint16_t flags = 0;
    std::uint16_t stringOffset = 0;
    std::string description; // raw bytes of the Pascal string

    // "      type       aux     flags  description\n": the three numbers in lower-case hex,
    // right-aligned in 10 columns, then the description left-aligned in 20 (not cut).
    void Dump(std::ostream &out) const;
};

} // namespace quillane::core
