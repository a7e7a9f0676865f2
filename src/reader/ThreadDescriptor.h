// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace quillane::reader {

// Where one data or resource thread lies in the file, and how big it is.
struct ThreadDescriptor {
    std::uint32_t startMark = 0; // file position of the thread's data, cut to 32 bits
    std::uint32_t uncompressedSize = 0;
    std::uint32_t compressedSize = 0;
    std::uint16_t compressedDataFormat = 0;
    std::uint16_t crc = 0;

    friend bool operator==(const ThreadDescriptor &, const ThreadDescriptor &) = default;
};

} // namespace quillane::reader
