// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <array>
#include <cstdint>
#include <filesystem>

namespace quillane::archive {

// Whole records of an archive file, one after another: [begin, end) holds count of them.
struct RecordStretch {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::uint32_t count = 0;
};

// Has NufxLib expand every data thread of the records in the stretch, as an extraction
// expands them, and check each thread's CRC, without the library's list of every record: the
// library reads a stream of the archive's master header (its record count made the
// stretch's) followed by the stretch's bytes, one record at a time. Stretches of one archive
// can be tested at once on several threads. false, with the library's error, when a record
// does not expand cleanly or the file cannot be read.
bool testRecordStretch(const std::filesystem::path &path,
    const std::array<std::uint8_t, 48> &masterHeader, const RecordStretch &stretch,
    Error *error = nullptr);

} // namespace quillane::archive
