// SPDX-License-Identifier: Apache-2.0
#include "core/graphics/PackBytes.h"

#include <algorithm>

namespace quillane::core {

// Expands run-length packed bytes until the input ends or capacity is reached. The result reports
// how much input was used and whether it stopped on a truncated run or on excess output.
UnpackedBytes unpackBytes(std::span<const std::uint8_t> input, std::size_t capacity)
{
    UnpackedBytes out;
    out.bytes.reserve(std::min<std::size_t>(capacity, 1u << 20));
    std::size_t pos = 0;
    while (pos < input.size()) {
        if (out.bytes.size() == capacity) {
            out.overflowed = true;
            break;
        }
        const std::uint8_t flag = input[pos];
        const std::size_t count = (flag & 0x3F) + 1u;
        // Flag 0x82 has top bits 10 and count 3, so it reads four bytes and produces twelve.
        const std::size_t dataSize = (flag >> 6) == 0 ? count : (flag >> 6) == 2 ? 4 : 1;
        // A truncated run adds nothing, and consumed stays at the end of the last complete run.
        if (input.size() - pos - 1 < dataSize) {
            out.cutOff = true;
            break;
        }
        const std::uint8_t *data = input.data() + pos + 1;
        pos += 1 + dataSize;
        out.consumed = pos;

        // 00: count bytes as they are; 01: one byte count times; 10: four bytes count times;
        // 11: one byte 4 * count times.
        const std::size_t produced = (flag >> 6) >= 2 ? 4 * count : count;
        const std::size_t room = capacity - out.bytes.size();
        // A run that only partly fits is cut to the room left, yet consumed already covers it
        // whole.
        const std::size_t kept = std::min(produced, room);
        for (std::size_t i = 0; i < kept; ++i)
            out.bytes.push_back(dataSize == 1 ? data[0] : data[i % dataSize]);
        if (kept < produced) {
            out.overflowed = true;
            break;
        }
    }
    return out;
}

} // namespace quillane::core
