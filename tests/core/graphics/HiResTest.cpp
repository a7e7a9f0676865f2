// SPDX-License-Identifier: Apache-2.0
// Hi-res pages built from known byte patterns: every colour of both groups, white and black
// where dots meet, monochrome, and the page forms (BIN, FOT with its mode byte, packed FOT).
#include "GoldenImage.h"

#include "core/graphics/AppleColours.h"
#include "core/graphics/HiResScreen.h"
#include "core/graphics/Picture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillane::core;
using quillane::test::expectGolden;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Fills lines [first, first + count) with an even byte and an odd byte, alternating.
void fillLines(
    Bytes &page, std::uint32_t first, std::uint32_t count, std::uint8_t even, std::uint8_t odd)
{
    for (std::uint32_t y = first; y < first + count; ++y) {
        for (std::uint32_t col = 0; col < 40; ++col)
            page[HiResScreen::lineOffset(y) + col] = col % 2 == 0 ? even : odd;
    }
}

// Eight bands of 24 lines: the four colours, white in each group, black, and lone dots.
Bytes colourBands()
{
    Bytes page(HiResScreen::kPageSize, 0);
    fillLines(page, 0, 24, 0x55, 0x2A); // violet
    fillLines(page, 24, 24, 0x2A, 0x55); // green
    fillLines(page, 48, 24, 0xD5, 0xAA); // blue
    fillLines(page, 72, 24, 0xAA, 0xD5); // orange
    fillLines(page, 96, 24, 0x7F, 0x7F); // white, group 1
    fillLines(page, 120, 24, 0xFF, 0xFF); // white, group 2
    fillLines(page, 144, 24, 0x00, 0x80); // black in both groups
    // One dot at the start of every byte, the groups alternating: x = 7k has the parity of k.
    fillLines(page, 168, 24, 0x01, 0x81);
    return page;
}

} // namespace

TEST(HiRes, LineAddresses)
{
    EXPECT_EQ(HiResScreen::lineOffset(0), 0x0000u);
    EXPECT_EQ(HiResScreen::lineOffset(1), 0x0400u);
    EXPECT_EQ(HiResScreen::lineOffset(8), 0x0080u);
    EXPECT_EQ(HiResScreen::lineOffset(64), 0x0028u);
    EXPECT_EQ(HiResScreen::lineOffset(128), 0x0050u);
    EXPECT_EQ(HiResScreen::lineOffset(191), 0x1FD0u);
}

TEST(HiRes, EveryColourInBothGroups)
{
    const auto image = HiResScreen::render(colourBands(), PictureRendering::Colour);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 280u);
    ASSERT_EQ(image->height, 192u);
    struct Band {
        std::uint32_t line;
        Rgb colour;
    };
    // Whole bands are one colour away from the left edge (where the first dot has no left
    // neighbour to fill from) and the right edge.
    for (const Band &band : { Band { 0, AppleColours::kViolet }, Band { 24, AppleColours::kGreen },
             Band { 48, AppleColours::kBlue }, Band { 72, AppleColours::kOrange },
             Band { 96, AppleColours::kWhite }, Band { 120, AppleColours::kWhite },
             Band { 144, AppleColours::kBlack } }) {
        for (std::uint32_t y = band.line; y < band.line + 24; y += 7) {
            for (std::uint32_t x = 2; x < 278; ++x)
                ASSERT_EQ(image->at(x, y), band.colour) << "line " << y << " x " << x;
        }
    }
    // Lone dots: even bytes (group 1) start at even x (violet), odd bytes (group 2) at odd x
    // (orange); everything between is black.
    EXPECT_EQ(image->at(0, 170), AppleColours::kViolet);
    EXPECT_EQ(image->at(7, 170), AppleColours::kOrange);
    EXPECT_EQ(image->at(14, 170), AppleColours::kViolet);
    EXPECT_EQ(image->at(21, 170), AppleColours::kOrange);
    EXPECT_EQ(image->at(3, 170), AppleColours::kBlack);
    expectGolden(*image, "hires-colours");
}

TEST(HiRes, NeighbouringDotsAreWhiteAndGapsBlack)
{
    Bytes page(HiResScreen::kPageSize, 0);
    // Line 0: dots 0-1 on (white pair), 4 alone (violet), 9 alone and 11 alone (green, and the
    // gap at 10 between two greens is filled), 13 and 16 alone (black gap of two).
    const std::vector<int> dots { 0, 1, 4, 9, 11, 13, 16 };
    for (int x : dots)
        page[x / 7] |= static_cast<std::uint8_t>(1u << (x % 7));
    const auto image = HiResScreen::render(page, PictureRendering::Colour);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->at(0, 0), AppleColours::kWhite);
    EXPECT_EQ(image->at(1, 0), AppleColours::kWhite);
    EXPECT_EQ(image->at(2, 0), AppleColours::kBlack);
    EXPECT_EQ(image->at(4, 0), AppleColours::kViolet);
    EXPECT_EQ(image->at(9, 0), AppleColours::kGreen);
    EXPECT_EQ(image->at(10, 0), AppleColours::kGreen);
    EXPECT_EQ(image->at(11, 0), AppleColours::kGreen);
    EXPECT_EQ(image->at(12, 0), AppleColours::kGreen); // between the greens 11 and 13
    EXPECT_EQ(image->at(13, 0), AppleColours::kGreen);
    EXPECT_EQ(image->at(14, 0), AppleColours::kBlack);
    EXPECT_EQ(image->at(15, 0), AppleColours::kBlack);
    EXPECT_EQ(image->at(16, 0), AppleColours::kViolet);
}

TEST(HiRes, GapBetweenGroupsIsNotFilled)
{
    Bytes page(HiResScreen::kPageSize, 0);
    // Dot 6 in a group-1 byte (violet) and dot 8 in a group-2 byte (blue): different colours.
    page[0] = 0x40;
    page[1] = 0x82;
    const auto image = HiResScreen::render(page, PictureRendering::Colour);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->at(6, 0), AppleColours::kViolet);
    EXPECT_EQ(image->at(7, 0), AppleColours::kBlack);
    EXPECT_EQ(image->at(8, 0), AppleColours::kBlue);
}

TEST(HiRes, Monochrome)
{
    const auto image = HiResScreen::render(colourBands(), PictureRendering::Monochrome);
    ASSERT_TRUE(image);
    // Violet band: even dots on, odd off, nothing coloured.
    EXPECT_EQ(image->at(10, 0), AppleColours::kWhite);
    EXPECT_EQ(image->at(11, 0), AppleColours::kBlack);
    EXPECT_EQ(image->at(100, 100), AppleColours::kWhite);
    expectGolden(*image, "hires-colours-mono");
}

TEST(HiRes, PageFormsAndSizes)
{
    const Bytes page = colourBands();
    const auto reference = HiResScreen::render(page, PictureRendering::Colour);
    ASSERT_TRUE(reference);

    // BIN at either page, with or without the last screen hole.
    for (std::uint32_t aux : { 0x2000u, 0x4000u }) {
        for (std::size_t size : { std::size_t { 8184 }, std::size_t { 8192 } }) {
            const auto picture
                = Picture::decode(Bytes(page.begin(), page.begin() + size), 0x06, aux);
            ASSERT_TRUE(picture) << aux << " " << size;
            EXPECT_EQ(picture->kind, Picture::Kind::HiRes);
            EXPECT_EQ(picture->colour, *reference);
            EXPECT_TRUE(picture->hasMonochrome());
            EXPECT_FALSE(picture->monochromeFirst);
        }
    }
    // Other load addresses and sizes are code or data, not pictures.
    EXPECT_FALSE(Picture::decode(page, 0x06, 0x0800));
    EXPECT_FALSE(Picture::decode(Bytes(page.begin(), page.begin() + 8183), 0x06, 0x2000));
    EXPECT_FALSE(Picture::decode(Bytes(8193, 0), 0x06, 0x2000));
}

TEST(HiRes, FotModeByteChoosesTheFirstRendering)
{
    struct Case {
        int mode; // -1: leave the hole as it is (0)
        bool monochromeFirst;
    };
    for (const Case c : { Case { 0, true }, Case { 4, true }, Case { 1, false }, Case { 5, false },
             Case { 2, false }, Case { 3, false }, Case { 0x80, false }, Case { 0xFF, false } }) {
        Bytes page = colourBands();
        page[120] = static_cast<std::uint8_t>(c.mode);
        const auto picture = Picture::decode(page, 0x08, 0x0000);
        ASSERT_TRUE(picture) << c.mode;
        EXPECT_EQ(picture->kind, Picture::Kind::HiRes) << c.mode;
        EXPECT_EQ(picture->monochromeFirst, c.monochromeFirst) << c.mode;
        EXPECT_EQ(picture->image(picture->firstRendering()),
            c.monochromeFirst ? *picture->monochrome : picture->colour);
    }
}

// A packed FOT page whose stream uses every kind of chunk: the golden image shows the runs.
TEST(HiRes, PackedFotWithEachKindOfChunk)
{
    Bytes page(HiResScreen::kPageSize, 0);
    Bytes stream;
    std::size_t at = 0;
    auto emit = [&](std::initializer_list<std::uint8_t> chunk, const Bytes &makes) {
        stream.insert(stream.end(), chunk);
        std::copy(makes.begin(), makes.end(), page.begin() + static_cast<std::ptrdiff_t>(at));
        at += makes.size();
    };
    // The first 1 KB is the top line of every 8-line row: draw all four kinds there again
    // and again, then fill the rest with two-byte colour patterns.
    while (at < 0x400) {
        emit({ 0x03, 0x55, 0x2A, 0xD5, 0xAA }, { 0x55, 0x2A, 0xD5, 0xAA }); // 00
        emit({ 0x45, 0x7F }, Bytes(6, 0x7F)); // 01
        emit({ 0x81, 0x2A, 0x55, 0xAA, 0xD5 },
            { 0x2A, 0x55, 0xAA, 0xD5, 0x2A, 0x55, 0xAA, 0xD5 }); // 10
        emit({ 0xC0, 0x00 }, Bytes(4, 0x00)); // 11
    }
    // Then runs of the four colours, one chunk of up to 64 four-byte groups each, and the
    // odd bytes at the end as they are.
    const std::uint8_t pairs[4][2] { { 0x55, 0x2A }, { 0x2A, 0x55 }, { 0xD5, 0xAA },
        { 0xAA, 0xD5 } };
    for (int i = 0; page.size() - at >= 4; ++i) {
        const auto &pair = pairs[i % 4];
        const std::size_t n = std::min<std::size_t>(64, (page.size() - at) / 4);
        Bytes makes;
        for (std::size_t k = 0; k < n; ++k)
            makes.insert(makes.end(), { pair[0], pair[1], pair[0], pair[1] });
        emit({ static_cast<std::uint8_t>(0x80 | (n - 1)), pair[0], pair[1], pair[0], pair[1] },
            makes);
    }
    if (at < page.size()) {
        const std::size_t n = page.size() - at;
        Bytes chunk { static_cast<std::uint8_t>(n - 1) };
        Bytes makes(n, 0x2A);
        chunk.insert(chunk.end(), makes.begin(), makes.end());
        stream.insert(stream.end(), chunk.begin(), chunk.end());
        std::copy(makes.begin(), makes.end(), page.begin() + static_cast<std::ptrdiff_t>(at));
        at += n;
    }
    ASSERT_EQ(at, page.size());
    const auto picture = Picture::decode(stream, 0x08, 0x4000);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->colour, *HiResScreen::render(page, PictureRendering::Colour));
    expectGolden(picture->colour, "hires-packed");

    // The same stream cut off inside its last chunk, or followed by one chunk too many.
    EXPECT_FALSE(Picture::decode(Bytes(stream.begin(), stream.end() - 2), 0x08, 0x4000));
    Bytes longer = stream;
    longer.insert(longer.end(), { 0xFF, 0x00 });
    EXPECT_FALSE(Picture::decode(longer, 0x08, 0x4000));
}
