// SPDX-License-Identifier: Apache-2.0
// The plug-ins' LZW/1 and LZW/2 expansion from arbitrary bytes: the first byte picks the
// format, the next two the expected size in 4 KB chunks. Nothing may come out longer.
#include "reader/ThreadExpander.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint16_t format = (data[0] & 1) ? 3 : 2;
    const std::uint32_t expected
        = (std::uint32_t(data[1] | (data[2] << 8)) % 256 + 1) * 4096 - (data[1] % 100);
    const auto out = quillane::reader::expandThread(
        std::span<const std::uint8_t>(data + 3, size - 3), format, expected);
    if (out && out->size() != expected)
        std::abort();
    return 0;
}
