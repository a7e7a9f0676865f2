// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace quillane::core {

// A name as an archive will store it: UTF-8 text whose every character Mac OS Roman can write.
struct StoredName {
    std::string name;
    bool changed = false; // differs from the name it was made from
};

// The stored form of one file or folder name arriving from the host (a drop, a disk image, a
// copy). A character Mac OS Roman lacks becomes its closest Mac OS Roman form ("ş" gives "s",
// "ǘ" gives "ü", "Ａ" gives "A"); a letter followed by combining accents is composed where Mac
// OS Roman has the composed letter, and otherwise keeps only the letters and accents it can
// write, falling back to the base letter. Anything else (other scripts, symbols, NUL, bytes
// that are not UTF-8) becomes "_". An empty name becomes "_".
StoredName storedNameForComponent(std::string_view utf8);

// The stored form of a whole record name whose components are joined by separator: each
// component as above, leading separators dropped (NuFX forbids them), and a name that is
// empty then becomes "_".
StoredName storedNameForRecordName(std::string_view utf8, char separator);

} // namespace quillane::core
