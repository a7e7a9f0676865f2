// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillane::core {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

// What the picture converters return: straight 8-bit RGBA, rows top to bottom, no padding.
// The converters draw opaque pixels only; alpha is there so that any toolkit takes the bytes
// as they are.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4

    // Opaque black.
    static RgbaImage blank(std::uint32_t width, std::uint32_t height)
    {
        RgbaImage image { width, height, {} };
        image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
        for (std::size_t i = 3; i < image.pixels.size(); i += 4)
            image.pixels[i] = 0xFF;
        return image;
    }

    void set(std::uint32_t x, std::uint32_t y, Rgb colour)
    {
        std::uint8_t *p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
        p[3] = 0xFF;
    }

    Rgb at(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint8_t *p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        return { p[0], p[1], p[2] };
    }

    friend bool operator==(const RgbaImage &, const RgbaImage &) = default;
};

} // namespace quillane::core
