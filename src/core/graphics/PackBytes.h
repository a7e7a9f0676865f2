// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillane::core {

// The Apple IIgs PackBytes format (docs/formats/graphics.md): chunks of a flag byte and data,
// with no end marker. Decoding is bounded by the size the caller expects, as UnPackBytes is:
// nothing is ever written past it.
struct UnpackedBytes {
    std::vector<std::uint8_t> bytes; // at most the capacity asked for
    std::size_t consumed = 0; // input bytes used, up to the end of the last whole chunk
    bool cutOff = false; // the input ended inside a chunk's data
    bool overflowed = false; // the chunks would have made more than the capacity

    // Exactly the capacity, from whole chunks, nothing left over.
    bool exact(std::size_t capacity) const
    {
        return !cutOff && !overflowed && bytes.size() == capacity;
    }
};

UnpackedBytes unpackBytes(std::span<const std::uint8_t> input, std::size_t capacity);

} // namespace quillane::core
