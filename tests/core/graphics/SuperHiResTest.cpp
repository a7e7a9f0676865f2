// SPDX-License-Identifier: Apache-2.0
// Super hi-res screens built from known values: two palettes, a 640-mode line, fill mode; the
// packed screen (PNT $0001) and Apple Preferred Format drawing the same as the plain screen.
#include "GoldenImage.h"

#include "core/graphics/ApplePreferredFormat.h"
#include "core/graphics/Paintworks.h"
#include "core/graphics/Picture.h"
#include "core/graphics/SuperHiResScreen.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillane::core;
using quillane::test::expectGolden;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::size_t kScbs = 0x7D00;
constexpr std::size_t kPalettes = 0x7E00;

void putWord(Bytes &bytes, std::size_t at, std::uint16_t word)
{
    bytes[at] = static_cast<std::uint8_t>(word);
    bytes[at + 1] = static_cast<std::uint8_t>(word >> 8);
}

// Palette 0: a ramp of reds then greens; palette 1: a ramp of blues then greys; palette 2: the
// QuickDraw II 640-mode colours twice (black, red, green, white, black, blue, yellow, white).
Bytes twoPaletteScreen()
{
    Bytes screen(SuperHiResScreen::kScreenSize, 0);
    for (unsigned c = 0; c < 16; ++c) {
        putWord(screen, kPalettes + 2 * c,
            static_cast<std::uint16_t>(c < 8 ? (2 * c + 1) << 8 : (2 * (c - 8) + 1) << 4));
        putWord(screen, kPalettes + 32 + 2 * c,
            static_cast<std::uint16_t>(c < 8 ? 2 * c + 1 : (c * 0x111)));
    }
    const std::uint16_t qd640[8] { 0x000, 0xF00, 0x0F0, 0xFFF, 0x000, 0x00F, 0xFF0, 0xFFF };
    for (unsigned c = 0; c < 16; ++c)
        putWord(screen, kPalettes + 64 + 2 * c, qd640[c % 8]);
    for (std::uint32_t y = 0; y < 200; ++y) {
        // Sixteen bars of 20 pixels, colours 0-15 (10 bytes of nibble pairs each).
        for (std::uint32_t x = 0; x < 160; ++x) {
            const auto colour = static_cast<std::uint8_t>(x / 10);
            screen[y * 160 + x] = static_cast<std::uint8_t>(colour << 4 | colour);
        }
        screen[kScbs + y] = y < 100 ? 0x00 : 0x01;
    }
    // Line 150: 640 mode with palette 2, each byte's four pixels 0, 1, 2, 3 (%00011011).
    for (std::uint32_t x = 0; x < 160; ++x)
        screen[150 * 160 + x] = 0x1B;
    screen[kScbs + 150] = 0x82;
    // Line 160: fill mode; only every fourth byte's left pixel is set, the rest are 0.
    for (std::uint32_t x = 0; x < 160; ++x)
        screen[160 * 160 + x] = x % 4 == 0 ? static_cast<std::uint8_t>((x / 10 + 1) % 16 << 4) : 0;
    screen[kScbs + 160] = 0x21;
    return screen;
}

Rgb rgb(unsigned r, unsigned g, unsigned b)
{
    return { static_cast<std::uint8_t>(r * 17), static_cast<std::uint8_t>(g * 17),
        static_cast<std::uint8_t>(b * 17) };
}

} // namespace

TEST(SuperHiRes, TwoPalettesAndA640ModeLine)
{
    const auto image = SuperHiResScreen::renderScreen(twoPaletteScreen());
    ASSERT_TRUE(image);
    // One 640-mode line: every line drawn 640 wide and twice.
    ASSERT_EQ(image->width, 640u);
    ASSERT_EQ(image->height, 400u);
    // Line 10 (palette 0), bar 3 = red 7; bar 12 = green 9. Bars are 40 units wide.
    EXPECT_EQ(image->at(3 * 40 + 5, 20), rgb(7, 0, 0));
    EXPECT_EQ(image->at(3 * 40 + 5, 21), rgb(7, 0, 0));
    EXPECT_EQ(image->at(12 * 40 + 5, 20), rgb(0, 9, 0));
    // Line 120 (palette 1), bar 3 = blue 7; bar 12 = grey $C.
    EXPECT_EQ(image->at(3 * 40 + 5, 240), rgb(0, 0, 7));
    EXPECT_EQ(image->at(12 * 40 + 5, 240), rgb(12, 12, 12));
    // Line 150 in 640 mode: pixel values 0,1,2,3 at positions 0-3 take entries 8, 13, 2, 7:
    // black, blue, green, white.
    EXPECT_EQ(image->at(0, 300), rgb(0, 0, 0));
    EXPECT_EQ(image->at(1, 300), rgb(0, 0, 15));
    EXPECT_EQ(image->at(2, 300), rgb(0, 15, 0));
    EXPECT_EQ(image->at(3, 300), rgb(15, 15, 15));
    EXPECT_EQ(image->at(639, 301), rgb(15, 15, 15));
    // Line 160, fill mode: the colour set at byte 0 (colour 1) runs on over the zeros.
    for (std::uint32_t x = 0; x < 8 * 2 * 2; ++x)
        EXPECT_EQ(image->at(x, 320), rgb(0, 0, 3)) << x;
    expectGolden(*image, "shr-two-palettes");
}

TEST(SuperHiRes, All320ModeIsDrawnAt320By200)
{
    Bytes screen = twoPaletteScreen();
    screen[kScbs + 150] = 0x00;
    const auto image = SuperHiResScreen::renderScreen(screen);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 320u);
    EXPECT_EQ(image->height, 200u);
    EXPECT_EQ(image->at(3 * 20 + 5, 10), rgb(7, 0, 0));
    EXPECT_EQ(image->at(3 * 20 + 5, 120), rgb(0, 0, 7));
}

TEST(SuperHiRes, PicAndPackedScreen)
{
    const Bytes screen = twoPaletteScreen();
    const auto reference = SuperHiResScreen::renderScreen(screen);
    auto picture = Picture::decode(screen, 0xC1, 0x0000);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->kind, Picture::Kind::SuperHiRes);
    EXPECT_FALSE(picture->hasMonochrome());
    EXPECT_EQ(picture->colour, *reference);
    EXPECT_EQ(&picture->image(PictureRendering::Monochrome), &picture->colour);

    // PNT $0001 packed with runs of equal bytes and literals between them.
    Bytes packed;
    for (std::size_t at = 0; at < screen.size();) {
        std::size_t run = 1;
        while (at + run < screen.size() && run < 64 && screen[at + run] == screen[at])
            ++run;
        if (run >= 3) {
            packed.insert(
                packed.end(), { static_cast<std::uint8_t>(0x40 | (run - 1)), screen[at] });
        } else {
            packed.push_back(static_cast<std::uint8_t>(run - 1));
            packed.insert(packed.end(), screen.begin() + static_cast<std::ptrdiff_t>(at),
                screen.begin() + static_cast<std::ptrdiff_t>(at + run));
        }
        at += run;
    }
    picture = Picture::decode(packed, 0xC0, 0x0001);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->colour, *reference);
}

namespace {

// An APF file holding the same picture: the lines packed one by one, an unknown block first.
Bytes preferredFormatOf(const Bytes &screen, bool withNote = true)
{
    auto block = [](const std::string &name, const Bytes &data) {
        Bytes out(4, 0);
        out.push_back(static_cast<std::uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), data.begin(), data.end());
        const auto length = static_cast<std::uint32_t>(out.size());
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<std::uint8_t>(length >> (8 * i));
        return out;
    };
    Bytes main { 0x00, 0x00, 0x40, 0x01, 16, 0 }; // 320 mode, 320 pixels, 16 palettes
    main.insert(main.end(), screen.begin() + kPalettes, screen.end());
    main.insert(main.end(), { 200, 0 });
    Bytes lines;
    for (std::uint32_t y = 0; y < 200; ++y) {
        // Two literal chunks of 64 and one of 32 bytes per line: 163 bytes.
        Bytes line;
        for (std::size_t at = 0; at < 160; at += 64) {
            const std::size_t n = std::min<std::size_t>(64, 160 - at);
            line.push_back(static_cast<std::uint8_t>(n - 1));
            line.insert(
                line.end(), screen.begin() + y * 160 + at, screen.begin() + y * 160 + at + n);
        }
        main.insert(
            main.end(), { static_cast<std::uint8_t>(line.size()), 0, screen[kScbs + y], 0 });
        lines.insert(lines.end(), line.begin(), line.end());
    }
    main.insert(main.end(), lines.begin(), lines.end());
    Bytes file;
    if (withNote) {
        const Bytes note = block("NOTE", { 5, 0, 'h', 'e', 'l', 'l', 'o' });
        file.insert(file.end(), note.begin(), note.end());
    }
    const Bytes mainBlock = block("MAIN", main);
    file.insert(file.end(), mainBlock.begin(), mainBlock.end());
    return file;
}

} // namespace

TEST(SuperHiRes, PreferredFormatDrawsAsTheScreen)
{
    const Bytes screen = twoPaletteScreen();
    const Bytes apf = preferredFormatOf(screen);
    const auto parsed = ApplePreferredFormat::parse(apf);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->width, 320u);
    EXPECT_EQ(parsed->height, 200u);
    EXPECT_EQ(parsed->palettes.size(), 16u);
    EXPECT_EQ(parsed->bytesPerLine, 160u);
    const auto picture = Picture::decode(apf, 0xC0, 0x0002);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->colour, *SuperHiResScreen::renderScreen(screen));
}

TEST(SuperHiRes, PreferredFormatMultiPaletteReplacesTheLinePalettes)
{
    const Bytes screen = twoPaletteScreen();
    Bytes apf = preferredFormatOf(screen, false);
    // MULTIPAL: 200 palettes, line y's colour c = red (y % 16), blue c.
    Bytes data { 200, 0 };
    for (std::uint32_t y = 0; y < 200; ++y) {
        for (unsigned c = 0; c < 16; ++c)
            data.insert(
                data.end(), { static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(y % 16) });
    }
    Bytes block { 0, 0, 0, 0, 8, 'M', 'U', 'L', 'T', 'I', 'P', 'A', 'L' };
    block.insert(block.end(), data.begin(), data.end());
    const auto length = static_cast<std::uint32_t>(block.size());
    for (int i = 0; i < 4; ++i)
        block[i] = static_cast<std::uint8_t>(length >> (8 * i));
    apf.insert(apf.end(), block.begin(), block.end());
    const auto picture = Picture::decode(apf, 0xC0, 0x0002);
    ASSERT_TRUE(picture);
    // Line 5, bar 3: colour 3 of line 5's own palette; 640 units wide because of line 150.
    EXPECT_EQ(picture->colour.at(3 * 40 + 5, 10), rgb(5, 0, 3));
    EXPECT_EQ(picture->colour.at(9 * 40 + 5, 2 * 137), rgb(137 % 16, 0, 9));
}

namespace {

// A Paintworks file: palette 0 of the screen, a background word, 512 pattern bytes, then the
// given lines packed as literal chunks of 32 bytes.
Bytes paintworksOf(const Bytes &screen, std::uint32_t lines)
{
    Bytes file(screen.begin() + kPalettes, screen.begin() + kPalettes + 32);
    file.insert(file.end(), { 0x00, 0x00 });
    file.insert(file.end(), 512, 0xA5);
    for (std::uint32_t y = 0; y < lines; ++y) {
        for (std::size_t at = 0; at < 160; at += 32) {
            file.push_back(31);
            const std::size_t from = (y % 200) * 160 + at;
            file.insert(file.end(), screen.begin() + static_cast<std::ptrdiff_t>(from),
                screen.begin() + static_cast<std::ptrdiff_t>(from + 32));
        }
    }
    return file;
}

} // namespace

TEST(SuperHiRes, PaintworksDrawsItsLinesInItsPalette)
{
    Bytes screen = twoPaletteScreen();
    std::fill(screen.begin() + kScbs, screen.begin() + kScbs + 200, 0); // palette 0, 320 mode
    const auto reference = SuperHiResScreen::renderScreen(screen);
    ASSERT_TRUE(reference);

    auto picture = Picture::decode(paintworksOf(screen, 200), 0xC0, 0x0000);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->kind, Picture::Kind::SuperHiRes);
    EXPECT_EQ(picture->colour, *reference);

    // A full page is 396 lines; more than that is dropped.
    picture = Picture::decode(paintworksOf(screen, 396), 0xC0, 0x0000);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->colour.width, 320u);
    EXPECT_EQ(picture->colour.height, 396u);
    EXPECT_EQ(picture->colour.at(3 * 20 + 5, 395), rgb(7, 0, 0)); // line 195 of the screen
    picture = Picture::decode(paintworksOf(screen, 400), 0xC0, 0x0000);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->colour.height, Paintworks::kLongestPage);
}
