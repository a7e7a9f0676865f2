// SPDX-License-Identifier: Apache-2.0
#include "core/graphics/SuperHiResScreen.h"

#include "core/graphics/AppleColours.h"

#include <algorithm>

namespace quillane::core::SuperHiResScreen {

namespace {

// Draws super hi-res lines as an RGBA image. renderScreen cuts a 32 KB screen into lines, pairs
// each with its SCB and palette, and passes them to render. render has drawLine expand each line
// into units, then copies every unit, or every second one, into the image.
constexpr std::size_t kScbOffset = 0x7D00;
constexpr std::size_t kPaletteOffset = 0x7E00;

// One line in 640-wide units: a 320-mode pixel covers two, a 640-mode pixel one.
void drawLine(const Line &line, std::uint32_t units, std::vector<Rgb> &row)
{
    static const Palette black {};
    const Palette &palette = line.palette ? *line.palette : black;
    // Starting from black means that a line with too few bytes ends in black.
    row.assign(units, AppleColours::kBlack);
    std::uint32_t unit = 0;
    if (line.scb & kScb640) {
        for (std::uint8_t byte : line.bytes) {
            for (unsigned position = 0; position < 4 && unit < units; ++position, ++unit) {
                // The leftmost pixel is in the top bits: 0x1B gives 0, 1, 2, 3. Positions 0 to 3
                // use palette entries 8-11, 12-15, 0-3 and 4-7.
                const unsigned value = (byte >> (6 - 2 * position)) & 3u;
                // Each position in the byte has its own quarter of the palette.
                row[unit] = palette[(((position + 2) & 3u) << 2) | value];
            }
        }
        return;
    }
    const bool fill = line.scb & kScbFill;
    // A fill line that begins with 0 has nothing to its left, so it takes colour 0.
    Rgb previous = palette[0];
    for (std::uint8_t byte : line.bytes) {
        for (unsigned half = 0; half < 2 && unit < units; ++half) {
            const unsigned value = half == 0 ? byte >> 4 : byte & 0x0F;
            // In fill mode a 0 repeats the colour to its left.
            const Rgb colour = (fill && value == 0) ? previous : palette[value];
            previous = colour;
            row[unit++] = colour;
            if (unit < units)
                row[unit++] = colour;
        }
    }
}

} // namespace

Palette readPalette(std::span<const std::uint8_t, 32> words)
{
    Palette palette;
    for (std::size_t c = 0; c < 16; ++c)
        palette[c] = AppleColours::fromColourWord(words[2 * c], words[2 * c + 1]);
    return palette;
}

RgbaImage render(const std::vector<Line> &lines, std::uint32_t width, bool master640)
{
    const bool any640 = std::any_of(
        lines.begin(), lines.end(), [](const Line &line) { return line.scb & kScb640; });
    const std::uint32_t units = master640 ? width : 2 * width;
    // Rounding up keeps the last pixel of an odd width: 641 units give 321 pixels, the last read
    // from unit 640.
    const std::uint32_t outWidth = any640 ? units : (units + 1) / 2;
    const std::uint32_t repeat = any640 ? 2 : 1;
    RgbaImage image = RgbaImage::blank(outWidth, static_cast<std::uint32_t>(lines.size()) * repeat);
    std::vector<Rgb> row;
    for (std::uint32_t y = 0; y < lines.size(); ++y) {
        drawLine(lines[y], units, row);
        for (std::uint32_t x = 0; x < outWidth; ++x) {
            // Both units of a 320-mode pixel hold the same colour, so reading the even one is
            // enough.
            const Rgb colour = any640 ? row[x] : row[2 * x];
            for (std::uint32_t r = 0; r < repeat; ++r)
                image.set(x, y * repeat + r, colour);
        }
    }
    return image;
}

std::optional<RgbaImage> renderScreen(std::span<const std::uint8_t> screen)
{
    if (screen.size() < kScreenSize)
        return std::nullopt;
    // The lines point into this array, so it must stay alive until render returns.
    std::array<Palette, 16> palettes;
    for (std::size_t p = 0; p < palettes.size(); ++p)
        palettes[p] = readPalette(screen.subspan(kPaletteOffset + 32 * p).first<32>());
    std::vector<Line> lines(kLines);
    for (std::uint32_t y = 0; y < kLines; ++y) {
        const std::uint8_t scb = screen[kScbOffset + y];
        // The low four bits choose the palette and the high ones the mode: 0x83 is a 640-mode line
        // with palette 3.
        lines[y] = { screen.subspan(y * kBytesPerLine, kBytesPerLine), scb, &palettes[scb & 0x0F] };
    }
    return render(lines, 320, false);
}

} // namespace quillane::core::SuperHiResScreen
