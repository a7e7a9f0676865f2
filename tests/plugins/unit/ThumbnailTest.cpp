// SPDX-License-Identifier: Apache-2.0
#include "reader/NufxBuilder.h"
#include "support/TestSupport.h"

#include "plugins/preview/IcnsFile.h"
#include "plugins/preview/PlugInResources.h"
#include "plugins/preview/RgbaImage.h"
#include "plugins/preview/Thumbnail.h"

#include <cctype>
#include <cmath>
#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::plugin::preview;
using quillane::plugin::readResource;

namespace {

// Checks the thumbnails drawn for archive files: an image is picked from an icon file, brought to
// the size asked for and labelled with the file's extension. There are no reference pictures; a
// drawn thumbnail is compared pixel by pixel with the bare icon at the same size, and changes may
// fall only inside the label's box. The table of sizes serves twice, for the plan alone and for
// the finished picture. Image indexes rely on the icon file's images running from largest to
// smallest, which the last test checks.
struct PlanCase {
    double width;
    std::size_t image;
    double fontSize;
    std::uint32_t pixels;
};

class ThumbnailSizes : public testing::TestWithParam<PlanCase> { };

TEST_P(ThumbnailSizes, PickTheIconImageAndFontForTheWidth)
{
    const PlanCase &c = GetParam();
    const ThumbnailPlan plan = planThumbnail(c.width);
    EXPECT_EQ(plan.imageIndex, c.image);
    EXPECT_DOUBLE_EQ(plan.fontSize(), c.fontSize);
}

// The icon image a plan picks, at the size of the thumbnail.
RgbaImage bareIcon(std::size_t imageIndex, std::uint32_t pixels)
{
    // A failed decode gives an empty image, whose width the size test then finds wrong; an index
    // past the last image throws from at().
    const auto icns
        = IcnsFile::parse(*readResource(QUILLANE_PREVIEW_RESOURCES_DIR, "Archive.icns"));
    auto bare = RgbaImage::decodePng(icns->images.at(imageIndex).png);
    if (!bare)
        return {};
    return bare->width == pixels ? *bare : bare->scaled(pixels);
}

// Pixels that differ from the bare icon inside and outside the label's box.
std::pair<std::size_t, std::size_t> labelPixels(
    const RgbaImage &image, const RgbaImage &bare, double v, double fontSize)
{
    std::size_t darkened = 0;
    std::size_t outside = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // Four bytes per pixel, red first and alpha at offset 3. One offset serves both
            // images, so they must have the same dimensions.
            const std::size_t at = (std::size_t(y) * image.width + x) * 4;
            if (image.pixels[at + 3] == bare.pixels[at + 3] && image.pixels[at] == bare.pixels[at])
                continue;
            // y runs downwards, so the text's base line lies at height - 10v. The box has two
            // pixels of slack and no right edge. For height 128, v 1 and font size 20.5 it covers
            // x from 28 and y from 96 to 122.
            const bool inLabel = x + 2 >= 30 * v && y <= image.height - 10 * v + 2 * v + 2
                && y + 2 >= image.height - 10 * v - fontSize;
            (inLabel ? darkened : outside)++;
        }
    }
    return { darkened, outside };
}

TEST_P(ThumbnailSizes, ArchiveIconOfThatSizeWithTheExtension)
{
    const PlanCase &c = GetParam();
    test::TempDir dir;
    test::writeFile(dir / "Disk.Bxy", test::nufx::archive({}));
    const auto png = generateThumbnail(dir / "Disk.Bxy", c.width, QUILLANE_PREVIEW_RESOURCES_DIR);
    ASSERT_TRUE(png);
    const auto image = RgbaImage::decodePng(*png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, c.pixels);
    EXPECT_EQ(image->height, c.pixels);

    // Compare with the bare icon image: the label darkens pixels from (30v, 10v) up and right,
    // in the icon image's units when the thumbnail is smaller or larger than the image.
    const RgbaImage bare = bareIcon(c.image, c.pixels);
    ASSERT_EQ(bare.width, c.pixels);
    const auto icns
        = IcnsFile::parse(*readResource(QUILLANE_PREVIEW_RESOURCES_DIR, "Archive.icns"));
    // Turns icon image units into thumbnail pixels: a 128 pixel image drawn at 64 gives k = 0.5,
    // and a font size of 20.5 becomes 10.25.
    const double k
        = static_cast<double>(c.pixels) / RgbaImage::decodePng(icns->images[c.image].png)->width;
    const double v = planThumbnail(c.width).scale * k;
    const auto [darkened, outside] = labelPixels(*image, bare, v, c.fontSize * k);
    EXPECT_EQ(outside, 0u);
    // Below 64 pixels only the area outside the label is checked. From there on the count must
    // exceed half the square of the scaled font size: for 20.5 with k = 1, 420.25 / 2 is cut to
    // 210.
    if (c.pixels >= 64) {
        EXPECT_GT(darkened, static_cast<std::size_t>(c.fontSize * k * c.fontSize * k / 2))
            << "no label drawn";
    }
}

// Every freedesktop class (normal 128, large 256, x-large 512, xx-large 1024) and the sizes
// between give exactly the size asked for.
INSTANTIATE_TEST_SUITE_P(PlugIns, ThumbnailSizes,
    testing::Values(PlanCase { 16, 4, 20.5, 16 }, PlanCase { 32, 3, 20.5, 32 },
        PlanCase { 64, 2, 20.5, 64 }, PlanCase { 128, 2, 20.5, 128 }, PlanCase { 256, 1, 41, 256 },
        PlanCase { 512, 0, 61.5, 512 }, PlanCase { 1024, 0, 61.5, 1024 },
        PlanCase { 100, 2, 20.5, 100 }, PlanCase { 200, 1, 41, 200 }));

TEST(ThumbnailSizes, PixelsAsAskedUpToTheLargestClass)
{
    // 127.6 is rounded to 128 and 4096 is held at 1024. A size of 0 or one that is not a number
    // falls back to the second argument.
    EXPECT_EQ(thumbnailPixels(64, 128), 64u);
    EXPECT_EQ(thumbnailPixels(127.6, 128), 128u);
    EXPECT_EQ(thumbnailPixels(4096, 512), 1024u);
    EXPECT_EQ(thumbnailPixels(std::nan(""), 512), 512u);
    EXPECT_EQ(thumbnailPixels(0, 128), 128u);
}

TEST(ThumbnailSizes, NotANumberTakesTheLargest)
{
    EXPECT_EQ(planThumbnail(std::nan("")).imageIndex, 0u);
}

// thumbnail and label are separate results: a NuFX file with another extension gets the icon
// without a label, while plain text named a.shk gets both.
struct ExtensionCase {
    const char *name;
    bool nufx; // NuFX content, or plain text
    bool thumbnail;
    bool label;
};

class ThumbnailExtensions : public testing::TestWithParam<ExtensionCase> { };

TEST_P(ThumbnailExtensions, EveryNuFXFileGetsOneAndTheMimeExtensionsALabel)
{
    const ExtensionCase &c = GetParam();
    test::TempDir dir;
    if (c.nufx)
        test::writeFile(dir / c.name, test::nufx::archive({}));
    else
        test::writeFile(dir / c.name, std::vector<unsigned char>(200, 'x'));
    const auto png = generateThumbnail(dir / c.name, 128, QUILLANE_PREVIEW_RESOURCES_DIR);
    ASSERT_EQ(png.has_value(), c.thumbnail) << c.name;
    if (!png)
        return;
    const auto image = RgbaImage::decodePng(*png);
    ASSERT_TRUE(image);
    // Image 2 and font size 20.5 are the plan for 128 pixels in the size table above; a change
    // there has to be made here too.
    const auto [darkened, outside] = labelPixels(*image, bareIcon(2, 128), 1, 20.5);
    EXPECT_EQ(outside, 0u);
    EXPECT_EQ(darkened > 0, c.label) << c.name;
}

INSTANTIATE_TEST_SUITE_P(PlugIns, ThumbnailExtensions,
    testing::Values(ExtensionCase { "a.shk", true, true, true },
        ExtensionCase { "a.SHK", true, true, true }, ExtensionCase { "a.nxa", true, true, true },
        ExtensionCase { "a.BXY", true, true, true }, ExtensionCase { "a.sea", true, true, true },
        ExtensionCase { "a.Sdk", true, true, true }, ExtensionCase { "a.bse", true, true, true },
        // recognised by content: the icon without a label
        ExtensionCase { "a.txt", true, true, false },
        ExtensionCase { "noextension", true, true, false },
        ExtensionCase { "a.bxy.gz", true, true, false },
        // the extensions alone still label (the MIME type claimed the file by its name)
        ExtensionCase { "a.shk", false, true, true },
        ExtensionCase { "a.txt", false, false, false },
        ExtensionCase { "noextension", false, false, false }));

TEST(ThumbnailExtensions, LabelsAreTheMimeTypesGlobs)
{
    // Every extension the installed MIME type claims gets its label, so no file the desktop
    // sends us goes without one.
    const auto xml = test::readFile(QUILLANE_MIME_PACKAGE);
    const std::string text(xml.begin(), xml.end());
    std::vector<std::string> globs;
    const std::string marker = "<glob pattern=\"*.";
    // Takes the text between the marker and the next quote, so "*.bxy" yields "bxy", then searches
    // on from one character further.
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const auto start = at + marker.size();
        globs.push_back(text.substr(start, text.find('"', start) - start));
    }
    // Without the count, a change in the XML's layout that hides the globs would leave the loop
    // below with nothing to check.
    ASSERT_EQ(globs.size(), 6u) << text;
    std::string label;
    for (const std::string &glob : globs) {
        EXPECT_TRUE(hasThumbnailExtension("x." + glob, &label)) << glob;
        std::string upper = glob;
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(label, upper);
    }
    EXPECT_FALSE(hasThumbnailExtension("x.zip", &label));
}

TEST(Thumbnail, MissingIconGivesNothing)
{
    test::TempDir dir;
    test::writeFile(dir / "a.bxy", test::nufx::archive({}));
    EXPECT_FALSE(generateThumbnail(dir / "a.bxy", 128, dir.path()));
}

TEST(Thumbnail, TheLabelFontNeedsNoFontConfiguration)
{
    const auto font = labelFontPath();
    ASSERT_FALSE(font.empty()) << "install fonts-dejavu-core";
    // rfind from position 0 can match only at the start, so this asks for a path that begins with
    // that directory.
    EXPECT_EQ(font.string().rfind("/usr/share/fonts/", 0), 0u);
}

TEST(IcnsFile, ImagesLargestFirstAndDamageIsRefused)
{
    const auto bytes = readResource(QUILLANE_PREVIEW_RESOURCES_DIR, "Archive.icns");
    ASSERT_TRUE(bytes);
    const auto icns = IcnsFile::parse(*bytes);
    ASSERT_TRUE(icns);
    ASSERT_GE(icns->images.size(), 5u);
    // A start above the first width; after it each image must be strictly narrower than the one
    // before, which rules out two of the same size.
    std::uint32_t previous = 100000;
    for (const auto &image : icns->images) {
        const auto decoded = RgbaImage::decodePng(image.png);
        ASSERT_TRUE(decoded) << image.type;
        EXPECT_LT(decoded->width, previous);
        previous = decoded->width;
    }
    EXPECT_FALSE(IcnsFile::parse(std::vector<std::uint8_t> { 'i', 'c', 'n' }));
    // Cuts the file at 0, 97, 194 bytes and so on. A shortened file may still parse, so its images
    // are decoded too and the results ignored.
    for (std::size_t cut = 0; cut < bytes->size(); cut += 97) {
        const auto damaged = IcnsFile::parse(std::span(bytes->data(), cut));
        if (damaged) {
            for (const auto &image : damaged->images)
                RgbaImage::decodePng(image.png); // must not fault
        }
    }
}

} // namespace
