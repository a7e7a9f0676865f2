// SPDX-License-Identifier: Apache-2.0
#include "core/graphics/DoubleHiResScreen.h"

#include "core/graphics/HiResScreen.h"

#include <array>

namespace quillane::core::DoubleHiResScreen {

// Interleaves the two memory pages into a row of 560 dots, then colours that row and writes it to
// two image lines. The whole row is unpacked first because a group of four dots can straddle
// bytes: dots 4 to 6 come from the first aux byte, dot 7 from the first main byte.
std::optional<RgbaImage> render(std::span<const std::uint8_t> screen, PictureRendering rendering)
{
    if (screen.size() < HiResScreen::kPageSize + HiResScreen::kShortestPage)
        return std::nullopt;
    const std::uint8_t *aux = screen.data();
    const std::uint8_t *main = screen.data() + HiResScreen::kPageSize;
    RgbaImage image = RgbaImage::blank(kWidth, kHeight);
    std::array<bool, kWidth> dots {};
    for (std::uint32_t line = 0; line < HiResScreen::kHeight; ++line) {
        const std::size_t offset = HiResScreen::lineOffset(line);
        // Aux byte first, then main, for each of the 40 columns; bit 7 is not shown.
        for (std::uint32_t k = 0; k < 80; ++k) {
            const std::uint8_t byte = (k % 2 == 0 ? aux : main)[offset + k / 2];
            // Bit 0 is the leftmost dot; k = 3 is main column 1 and fills dots 21 to 27.
            for (std::uint32_t bit = 0; bit < 7; ++bit)
                dots[k * 7 + bit] = (byte >> bit) & 1;
        }
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            Rgb colour;
            if (rendering == PictureRendering::Monochrome) {
                colour = dots[x] ? AppleColours::kWhite : AppleColours::kBlack;
            } else {
                // Rounds down to a multiple of four, so x = 5 uses dots 4 to 7. A group with only
                // its leftmost dot on has value 1, which becomes colour 2.
                const std::uint32_t group = x & ~3u;
                const unsigned value = dots[group] | dots[group + 1] << 1 | dots[group + 2] << 2
                    | dots[group + 3] << 3;
                colour = AppleColours::kLoRes[colourNumber(value)];
            }
            image.set(x, line * 2, colour);
            image.set(x, line * 2 + 1, colour);
        }
    }
    return image;
}

} // namespace quillane::core::DoubleHiResScreen
