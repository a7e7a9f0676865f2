// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillane::plugin::preview {

// Straight (not premultiplied) 8-bit RGBA pixels, rows top to bottom.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    static std::optional<RgbaImage> decodePng(std::span<const std::uint8_t> png);
    std::optional<std::vector<std::uint8_t>> encodePng() const;

    // The image resampled to size x size (premultiplied, so transparent edges stay clean):
    // averaged over the covered source pixels when shrinking, interpolated when growing.
    RgbaImage scaled(std::uint32_t size) const;

    // Paints black over the pixel with the given coverage (0-255), source over.
    void blendBlack(std::int64_t x, std::int64_t y, std::uint8_t coverage);
};

} // namespace quillane::plugin::preview
