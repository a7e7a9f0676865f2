// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/graphics/RgbaImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillane::core {

// Apple IIgs super hi-res pictures: lines of pixel bytes, each with a scan-line control byte
// (SCB) choosing 320 or 640 mode, colour fill and one of the picture's 16-colour palettes.
namespace SuperHiResScreen {

using Palette = std::array<Rgb, 16>;

inline constexpr std::size_t kScreenSize = 32768; // PIC $C1/$0000
inline constexpr std::uint32_t kLines = 200;
inline constexpr std::uint32_t kBytesPerLine = 160;

inline constexpr std::uint8_t kScb640 = 0x80;
inline constexpr std::uint8_t kScbFill = 0x20;

// 16 colour words, low byte first.
Palette readPalette(std::span<const std::uint8_t, 32> words);

struct Line {
    std::span<const std::uint8_t> bytes; // bytesPerLine of them
    std::uint8_t scb = 0; // mode bits; the palette is given below
    const Palette *palette = nullptr;
};

// Draws the lines. width is the picture's width in pixels of its own mode (640 when
// master640). Pictures whose lines are all in 320 mode are drawn at one pixel per pixel; as
// soon as one line is in 640 mode every line is drawn 640 wide (320-mode pixels twice as wide)
// and twice, so the picture keeps its proportions.
RgbaImage render(const std::vector<Line> &lines, std::uint32_t width, bool master640);

// The 32 KB screen: 200 lines of 160 bytes, 200 SCBs, 56 spare bytes, 16 palettes. Nothing
// when it is shorter than that.
std::optional<RgbaImage> renderScreen(std::span<const std::uint8_t> screen);

} // namespace SuperHiResScreen

} // namespace quillane::core
