// SPDX-License-Identifier: Apache-2.0
// Double hi-res: the sixteen colours by the fill bytes of Apple IIe Technical Note #3, a colour
// bar drawn through the dot layout, monochrome, and the file forms.
#include "GoldenImage.h"

#include "core/graphics/AppleColours.h"
#include "core/graphics/DoubleHiResScreen.h"
#include "core/graphics/HiResScreen.h"
#include "core/graphics/Picture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace quillane::core;
using quillane::test::expectGolden;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Sets dot d (0-559) of line y: byte k = d / 7 of the line is aux[k / 2] for even k, main for odd.
void setDot(Bytes &screen, std::uint32_t y, std::uint32_t d)
{
    const std::uint32_t k = d / 7;
    const std::size_t at
        = (k % 2 == 0 ? 0 : HiResScreen::kPageSize) + HiResScreen::lineOffset(y) + k / 2;
    screen[at] |= static_cast<std::uint8_t>(1u << (d % 7));
}

// Sixteen vertical bars, colours 0-15 left to right, 8 colour pixels (32 dots) each; the last
// 12 colour pixels are black.
Bytes colourBars()
{
    Bytes screen(DoubleHiResScreen::kSize, 0);
    for (std::uint32_t y = 0; y < 192; ++y) {
        for (std::uint32_t p = 0; p < 128; ++p) {
            const unsigned colour = p / 8;
            // The dots whose rotation gives the colour: v = colour rotated right by one.
            const unsigned v = ((colour >> 1) | (colour << 3)) & 15u;
            for (unsigned bit = 0; bit < 4; ++bit) {
                if (v & (1u << bit))
                    setDot(screen, y, 4 * p + bit);
            }
        }
    }
    return screen;
}

} // namespace

TEST(DoubleHiRes, FillBytesOfEveryColour)
{
    // Lo-res colour number and the aux, main, aux, main bytes that fill a line with it.
    const std::array<std::array<std::uint8_t, 4>, 16> fills { {
        { 0x00, 0x00, 0x00, 0x00 },
        { 0x08, 0x11, 0x22, 0x44 },
        { 0x11, 0x22, 0x44, 0x08 },
        { 0x19, 0x33, 0x66, 0x4C },
        { 0x22, 0x44, 0x08, 0x11 },
        { 0x2A, 0x55, 0x2A, 0x55 },
        { 0x33, 0x66, 0x4C, 0x19 },
        { 0x3B, 0x77, 0x6E, 0x5D },
        { 0x44, 0x08, 0x11, 0x22 },
        { 0x4C, 0x19, 0x33, 0x66 },
        { 0x55, 0x2A, 0x55, 0x2A },
        { 0x5D, 0x3B, 0x77, 0x6E },
        { 0x66, 0x4C, 0x19, 0x33 },
        { 0x6E, 0x5D, 0x3B, 0x77 },
        { 0x77, 0x6E, 0x5D, 0x3B },
        { 0x7F, 0x7F, 0x7F, 0x7F },
    } };
    for (unsigned colour = 0; colour < 16; ++colour) {
        Bytes screen(DoubleHiResScreen::kSize, 0);
        for (std::uint32_t col = 0; col < 40; ++col) {
            const auto &fill = fills[colour];
            screen[col] = fill[(col % 2) * 2]; // aux
            screen[HiResScreen::kPageSize + col] = fill[(col % 2) * 2 + 1]; // main
        }
        const auto image = DoubleHiResScreen::render(screen, PictureRendering::Colour);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width, 560u);
        ASSERT_EQ(image->height, 384u);
        for (std::uint32_t x = 0; x < 560; x += 3) {
            ASSERT_EQ(image->at(x, 0), AppleColours::kLoRes[colour]) << colour << " x " << x;
            ASSERT_EQ(image->at(x, 1), AppleColours::kLoRes[colour]) << colour << " x " << x;
        }
        EXPECT_EQ(image->at(0, 2), AppleColours::kBlack); // line 1 is empty
    }
}

TEST(DoubleHiRes, ColourBar)
{
    const auto image = DoubleHiResScreen::render(colourBars(), PictureRendering::Colour);
    ASSERT_TRUE(image);
    for (unsigned colour = 0; colour < 16; ++colour)
        EXPECT_EQ(image->at(colour * 32 + 16, 200), AppleColours::kLoRes[colour]) << colour;
    EXPECT_EQ(image->at(559, 383), AppleColours::kBlack);
    expectGolden(*image, "dhr-colour-bar");
}

TEST(DoubleHiRes, Monochrome)
{
    const Bytes screen = colourBars();
    const auto image = DoubleHiResScreen::render(screen, PictureRendering::Monochrome);
    ASSERT_TRUE(image);
    // Colour 1 (magenta) lights only the last dot of each group: dots 35, 39, ...
    EXPECT_EQ(image->at(32, 0), AppleColours::kBlack);
    EXPECT_EQ(image->at(35, 0), AppleColours::kWhite);
    EXPECT_EQ(image->at(35, 1), AppleColours::kWhite);
    // Colour 15: every dot.
    for (std::uint32_t x = 480; x < 512; ++x)
        EXPECT_EQ(image->at(x, 10), AppleColours::kWhite) << x;
    expectGolden(*image, "dhr-colour-bar-mono");
}

TEST(DoubleHiRes, FileForms)
{
    const Bytes screen = colourBars();
    const auto reference = DoubleHiResScreen::render(screen, PictureRendering::Colour);

    auto picture = Picture::decode(screen, 0x06, 0x2000);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->kind, Picture::Kind::DoubleHiRes);
    EXPECT_EQ(picture->colour, *reference);
    EXPECT_TRUE(picture->hasMonochrome());
    // A 16 KB BIN elsewhere is just a 16 KB BIN.
    EXPECT_FALSE(Picture::decode(screen, 0x06, 0x4000));

    // FOT: mode 2 or 6 asks for black and white, 3 or 7 for colour, anything else colour.
    for (const auto &[mode, monochromeFirst] : std::vector<std::pair<int, bool>> { { 2, true },
             { 6, true }, { 3, false }, { 7, false }, { 0, false }, { 1, false }, { 9, false } }) {
        Bytes fot = screen;
        fot[120] = static_cast<std::uint8_t>(mode);
        picture = Picture::decode(fot, 0x08, 0x1234);
        ASSERT_TRUE(picture) << mode;
        EXPECT_EQ(picture->kind, Picture::Kind::DoubleHiRes) << mode;
        EXPECT_EQ(picture->monochromeFirst, monochromeFirst) << mode;
    }

    // Packed FOT $4001: the whole 16 KB as literal chunks of 64 bytes.
    Bytes packed;
    for (std::size_t at = 0; at < screen.size(); at += 64) {
        packed.push_back(0x3F);
        packed.insert(packed.end(), screen.begin() + static_cast<std::ptrdiff_t>(at),
            screen.begin() + static_cast<std::ptrdiff_t>(at + 64));
    }
    picture = Picture::decode(packed, 0x08, 0x4001);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->kind, Picture::Kind::DoubleHiRes);
    EXPECT_EQ(picture->colour, *reference);
    // One chunk short: a screen without its last 64 bytes is damaged.
    packed.resize(packed.size() - 65);
    EXPECT_FALSE(Picture::decode(packed, 0x08, 0x4001));
}
