// SPDX-License-Identifier: Apache-2.0
#include "core/graphics/HiResScreen.h"

#include <array>

namespace quillane::core::HiResScreen {

namespace {

constexpr std::uint32_t kBytesPerLine = 40;

// The colour of each dot of one line. A dot that is on is white beside another dot that is
// on, otherwise the colour its column parity and its byte's bit 7 select; an off dot between
// two dots of the same colour takes that colour, as the colour carrier fills it on the screen.
std::array<Rgb, kWidth> colourLine(std::span<const std::uint8_t, kBytesPerLine> line)
{
    std::array<bool, kWidth> on {};
    std::array<bool, kWidth> shifted {};
    for (std::uint32_t x = 0; x < kWidth; ++x) {
        const std::uint8_t byte = line[x / 7];
        on[x] = (byte >> (x % 7)) & 1;
        shifted[x] = byte & 0x80;
    }
    std::array<Rgb, kWidth> colours {};
    std::array<bool, kWidth> tinted {};
    for (std::uint32_t x = 0; x < kWidth; ++x) {
        if (!on[x]) {
            colours[x] = AppleColours::kBlack;
        } else if ((x > 0 && on[x - 1]) || (x + 1 < kWidth && on[x + 1])) {
            colours[x] = AppleColours::kWhite;
        } else {
            const bool even = x % 2 == 0;
            colours[x] = shifted[x] ? (even ? AppleColours::kBlue : AppleColours::kOrange)
                                    : (even ? AppleColours::kViolet : AppleColours::kGreen);
            tinted[x] = true;
        }
    }
    std::array<Rgb, kWidth> filled = colours;
    for (std::uint32_t x = 1; x + 1 < kWidth; ++x) {
        if (!on[x] && tinted[x - 1] && tinted[x + 1] && colours[x - 1] == colours[x + 1])
            filled[x] = colours[x - 1];
    }
    return filled;
}

} // namespace

std::optional<RgbaImage> render(std::span<const std::uint8_t> page, PictureRendering rendering)
{
    if (page.size() < kShortestPage)
        return std::nullopt;
    RgbaImage image = RgbaImage::blank(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        const std::span<const std::uint8_t, kBytesPerLine> line(
            page.data() + lineOffset(y), kBytesPerLine);
        if (rendering == PictureRendering::Colour) {
            const auto colours = colourLine(line);
            for (std::uint32_t x = 0; x < kWidth; ++x)
                image.set(x, y, colours[x]);
        } else {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                if ((line[x / 7] >> (x % 7)) & 1)
                    image.set(x, y, AppleColours::kWhite);
            }
        }
    }
    return image;
}

} // namespace quillane::core::HiResScreen
