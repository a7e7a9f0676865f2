// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/graphics/RgbaImage.h"

#include <array>
#include <cstddef>

namespace quillane::core {

// How hi-res and double hi-res pictures are drawn; super hi-res is always in colour.
enum class PictureRendering { Colour, Monochrome };

// The colour tables of docs/formats/graphics.md: the Apple IIgs master colour values of the
// sixteen lo-res colours, each 4-bit component times 17.
namespace AppleColours {

inline constexpr Rgb kBlack { 0x00, 0x00, 0x00 };
inline constexpr Rgb kWhite { 0xFF, 0xFF, 0xFF };

// Indexed by lo-res colour number.
inline constexpr std::array<Rgb, 16> kLoRes { {
    { 0x00, 0x00, 0x00 }, // 0 black
    { 0xDD, 0x00, 0x33 }, // 1 magenta
    { 0x00, 0x00, 0x99 }, // 2 dark blue
    { 0xDD, 0x22, 0xDD }, // 3 violet
    { 0x00, 0x77, 0x22 }, // 4 dark green
    { 0x55, 0x55, 0x55 }, // 5 grey 1
    { 0x22, 0x22, 0xFF }, // 6 medium blue
    { 0x66, 0xAA, 0xFF }, // 7 light blue
    { 0x88, 0x55, 0x00 }, // 8 brown
    { 0xFF, 0x66, 0x00 }, // 9 orange
    { 0xAA, 0xAA, 0xAA }, // 10 grey 2
    { 0xFF, 0x99, 0x88 }, // 11 pink
    { 0x11, 0xDD, 0x00 }, // 12 light green
    { 0xFF, 0xFF, 0x00 }, // 13 yellow
    { 0x44, 0xFF, 0x99 }, // 14 aquamarine
    { 0xFF, 0xFF, 0xFF }, // 15 white
} };

// The four hi-res colours, as their lo-res equivalents.
inline constexpr Rgb kViolet = kLoRes[3];
inline constexpr Rgb kGreen = kLoRes[12];
inline constexpr Rgb kBlue = kLoRes[6];
inline constexpr Rgb kOrange = kLoRes[9];

// A super hi-res colour word $0RGB, stored low byte first; the top four bits are ignored.
inline Rgb fromColourWord(std::uint8_t low, std::uint8_t high)
{
    return { static_cast<std::uint8_t>((high & 0x0F) * 17),
        static_cast<std::uint8_t>((low >> 4) * 17), static_cast<std::uint8_t>((low & 0x0F) * 17) };
}

} // namespace AppleColours

} // namespace quillane::core
