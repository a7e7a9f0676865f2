// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/graphics/AppleColours.h"
#include "core/graphics/RgbaImage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quillane::core {

// The Apple IIe double hi-res screen: 16 KB, the auxiliary-memory page first, then the main
// page, each laid out as a hi-res page. 560 dots by 192 lines, drawn at 560 x 384 (each line
// twice, so the picture keeps the screen's proportions): in monochrome one pixel per dot, in
// colour one of 16 colours per group of four dots (140 colour pixels a line, 4 pixels wide).
namespace DoubleHiResScreen {

inline constexpr std::size_t kSize = 16384;
inline constexpr std::uint32_t kWidth = 560;
inline constexpr std::uint32_t kHeight = 384;

// The lo-res colour number of four dots d0..d3 (d0 leftmost) given as d0 | d1<<1 | d2<<2 | d3<<3.
constexpr unsigned colourNumber(unsigned dots)
{
    return ((dots << 1) | (dots >> 3)) & 15u;
}

// Nothing when the screen is shorter than 16 KB less the main page's last screen hole.
std::optional<RgbaImage> render(std::span<const std::uint8_t> screen, PictureRendering rendering);

} // namespace DoubleHiResScreen

} // namespace quillane::core
