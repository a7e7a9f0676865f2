// SPDX-License-Identifier: Apache-2.0
// The real pictures in ../shared/pictures (data forks named NAME#ttaaaa) decode to images of the
// size their format gives; skipped where the folder is absent.
#include "core/graphics/Picture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace quillane::core;
namespace fs = std::filesystem;

namespace {

// One picture file and what decoding it must give. The file name also carries the type and aux
// type handed to the decoder.
struct Expected {
    const char *file;
    Picture::Kind kind;
    std::uint32_t width;
    std::uint32_t height;
    std::size_t fewestColours; // distinct colours at least
};

// Reads length hex digits starting at places after the first #. For JOBS.APF#c00002, (0, 2) gives
// the file type 0xC0 and (2, 4) the aux type 0x0002. The name must contain the # and hex digits
// there, or stoul reads the wrong part or throws.
std::uint32_t hexField(const std::string &name, std::size_t at, std::size_t length)
{
    return static_cast<std::uint32_t>(
        std::stoul(name.substr(name.find('#') + 1 + at, length), nullptr, 16));
}

// Packs each pixel into one 24-bit number, so two pixels count as one colour only if red, green
// and blue all agree.
std::size_t distinctColours(const RgbaImage &image)
{
    std::set<std::uint32_t> colours;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const Rgb c = image.at(x, y);
            colours.insert(static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b));
        }
    }
    return colours.size();
}

} // namespace

TEST(RealPictures, DecodeAtTheirSizes)
{
    // Has to come before the loop, which dereferences picturesDir() without a check of its own.
    QUILLANE_REQUIRE_PICTURES();
    // Hi-res and double hi-res rows share type 06 and aux type 2000, so the name's fields alone
    // cannot tell their kinds apart. The colour counts are lower bounds that catch a picture
    // decoded at the right size but blank or nearly so.
    const Expected expected[] {
        { "WORLD.MAP.PIC#062000", Picture::Kind::HiRes, 280, 192, 3 },
        { "BARS.HR#062000", Picture::Kind::HiRes, 280, 192, 6 },
        { "MULTICOLOR.HR#062000", Picture::Kind::HiRes, 280, 192, 6 },
        { "MONARCH#062000", Picture::Kind::DoubleHiRes, 560, 384, 12 },
        { "TEST.DHR#062000", Picture::Kind::DoubleHiRes, 560, 384, 12 },
        { "MODULAE.PIC#c10000", Picture::Kind::SuperHiRes, 320, 200, 8 },
        { "GSFINDER.PIC#c10000", Picture::Kind::SuperHiRes, 640, 400, 4 },
        { "DC.TITLE#c00001", Picture::Kind::SuperHiRes, 320, 200, 8 },
        { "EAGLE.3200#c00002", Picture::Kind::SuperHiRes, 320, 200, 200 }, // a palette a line
        { "USA.MAP#c00002", Picture::Kind::SuperHiRes, 320, 400, 8 },
        { "JOBS.APF#c00002", Picture::Kind::SuperHiRes, 160, 396, 2 },
        { "APPLE4EVER#c00002", Picture::Kind::SuperHiRes, 319, 211, 16 },
        { "MESSAGE.APF#c00002", Picture::Kind::SuperHiRes, 640, 400, 4 },
        { "BOBSLED#c00002", Picture::Kind::SuperHiRes, 23, 25, 2 },
        { "JOBS#c00000", Picture::Kind::SuperHiRes, 320, 200, 2 }, // Paintworks, one screen
        { "VEHICLES#c00000", Picture::Kind::SuperHiRes, 320, 396, 4 }, // Paintworks, full page
    };
    for (const Expected &e : expected) {
        const fs::path path = *quillane::test::picturesDir() / e.file;
        // An absent folder skips the test, but a folder lacking one listed file fails it; the
        // remaining files are still checked.
        if (!fs::exists(path)) {
            ADD_FAILURE() << e.file << " is missing from the pictures folder";
            continue;
        }
        const std::string name = e.file;
        const auto picture = Picture::forFile(path, hexField(name, 0, 2), hexField(name, 2, 4));
        // Ends the test at the first file that does not decode, because the checks below
        // dereference picture.
        ASSERT_TRUE(picture) << e.file;
        EXPECT_EQ(picture->kind, e.kind) << e.file;
        EXPECT_EQ(picture->colour.width, e.width) << e.file;
        EXPECT_EQ(picture->colour.height, e.height) << e.file;
        EXPECT_GE(distinctColours(picture->colour), e.fewestColours) << e.file;
        EXPECT_EQ(picture->hasMonochrome(), e.kind != Picture::Kind::SuperHiRes) << e.file;
        // Super hi-res pictures have no monochrome image to dereference. Where there is one, it
        // must use exactly two colours, so a blank rendering fails as well as a tinted one.
        if (picture->monochrome) {
            EXPECT_EQ(distinctColours(*picture->monochrome), 2u) << e.file;
        }
    }
}
