// SPDX-License-Identifier: Apache-2.0
// Loading arbitrary bytes as a file type descriptor file, then looking up and dumping.
#include "core/filetypes/AppleFileType.h"

#include <cstdint>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using quillane::core::AppleFileType;
    const AppleFileType database(std::span<const std::uint8_t>(data, size));
    // A few hundred lookups: a record size of 0 can make 65535 records of one type.
    std::size_t lookups = 0;
    for (const auto &[type, record] : database.recordMap()) {
        if (++lookups > 300)
            break;
        (void)database.descriptionForFileType(record.fileType, record.auxType);
        (void)database.descriptionForFileType(record.fileType, record.auxType ^ 1);
    }
    for (std::uint16_t type : { 0x00, 0x04, 0x06, 0xFC, 0xFF, 0xFFFF })
        (void)database.descriptionForFileType(type, 0);
    // Dumping tens of thousands of repeated records only slows the search down.
    if (database.recordMap().size() <= 2000) {
        std::ostringstream out;
        database.dump(out);
    }
    return 0;
}
