// SPDX-License-Identifier: Apache-2.0
// PackBytes of arbitrary bytes into a capacity from the first two bytes: never more than the
// capacity, never past the input, and whole chunks only are counted as consumed.
#include "core/graphics/PackBytes.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t capacity = static_cast<std::size_t>(data[0] | data[1] << 8);
    const std::span<const std::uint8_t> stream(data + 2, size - 2);
    const auto out = quillane::core::unpackBytes(stream, capacity);
    if (out.bytes.size() > capacity || out.consumed > stream.size())
        std::abort();
    // A stream that neither ended early nor overflowed was used up to its last byte.
    if (!out.cutOff && !out.overflowed && out.consumed != stream.size())
        std::abort();
    // Whatever came out is the same when asked for exactly that much.
    if (!out.cutOff) {
        const auto again = quillane::core::unpackBytes(stream, out.bytes.size());
        if (again.bytes != out.bytes)
            std::abort();
    }
    return 0;
}
