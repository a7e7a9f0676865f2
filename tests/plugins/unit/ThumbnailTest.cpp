#include "reader/NufxBuilder.h"
#include "support/TestSupport.h"

#include "plugins/preview/IcnsFile.h"
#include "plugins/preview/PlugInResources.h"
#include "plugins/preview/RgbaImage.h"
#include "plugins/preview/Thumbnail.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::plugin::preview;
using quillane::plugin::readResource;

namespace {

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

    // Compare with the bare icon image: the label darkens pixels from (30v, 10v) up and right.
    const auto icns
        = IcnsFile::parse(*readResource(QUILLANE_PREVIEW_RESOURCES_DIR, "Archive.icns"));
    const auto bare = RgbaImage::decodePng(icns->images[c.image].png);
    ASSERT_TRUE(bare);
    const double v = planThumbnail(c.width).scale;
    std::size_t darkened = 0;
    std::size_t outside = 0;
    for (std::uint32_t y = 0; y < image->height; ++y) {
        for (std::uint32_t x = 0; x < image->width; ++x) {
            const std::size_t at = (std::size_t(y) * image->width + x) * 4;
            if (image->pixels[at + 3] == bare->pixels[at + 3]
                && image->pixels[at] == bare->pixels[at])
                continue;
            const bool inLabel = x + 2 >= 30 * v && y <= image->height - 10 * v + 2 * v + 2
                && y + 2 >= image->height - 10 * v - c.fontSize;
            (inLabel ? darkened : outside)++;
        }
    }
    EXPECT_EQ(outside, 0u);
    if (c.pixels >= 128)
        EXPECT_GT(darkened, static_cast<std::size_t>(c.fontSize * c.fontSize / 2))
            << "no label drawn";
}

INSTANTIATE_TEST_SUITE_P(PlugIns, ThumbnailSizes,
    testing::Values(PlanCase { 16, 4, 20.5, 16 }, PlanCase { 32, 3, 20.5, 32 },
        PlanCase { 128, 2, 20.5, 128 }, PlanCase { 256, 1, 41, 256 },
        PlanCase { 512, 0, 61.5, 512 }, PlanCase { 1024, 0, 61.5, 512 },
        PlanCase { 100, 2, 20.5, 128 }));

TEST(ThumbnailSizes, NotANumberTakesTheLargest)
{
    EXPECT_EQ(planThumbnail(std::nan("")).imageIndex, 0u);
}

struct ExtensionCase {
    const char *name;
    bool thumbnail;
};

class ThumbnailExtensions : public testing::TestWithParam<ExtensionCase> { };

TEST_P(ThumbnailExtensions, OnlyTheArchiveExtensionsGetOne)
{
    test::TempDir dir;
    test::writeFile(dir / GetParam().name, test::nufx::archive({}));
    EXPECT_EQ(
        generateThumbnail(dir / GetParam().name, 128, QUILLANE_PREVIEW_RESOURCES_DIR).has_value(),
        GetParam().thumbnail)
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(PlugIns, ThumbnailExtensions,
    testing::Values(ExtensionCase { "a.nxa", true }, ExtensionCase { "a.BXY", true },
        ExtensionCase { "a.sea", true }, ExtensionCase { "a.Sdk", true },
        ExtensionCase { "a.bse", true }, ExtensionCase { "a.txt", false },
        ExtensionCase { "a.shk", false }, ExtensionCase { "noextension", false },
        ExtensionCase { "a.bxy.gz", false }));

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
    EXPECT_EQ(font.string().rfind("/usr/share/fonts/", 0), 0u);
}

TEST(IcnsFile, ImagesLargestFirstAndDamageIsRefused)
{
    const auto bytes = readResource(QUILLANE_PREVIEW_RESOURCES_DIR, "Archive.icns");
    ASSERT_TRUE(bytes);
    const auto icns = IcnsFile::parse(*bytes);
    ASSERT_TRUE(icns);
    ASSERT_GE(icns->images.size(), 5u);
    std::uint32_t previous = 100000;
    for (const auto &image : icns->images) {
        const auto decoded = RgbaImage::decodePng(image.png);
        ASSERT_TRUE(decoded) << image.type;
        EXPECT_LT(decoded->width, previous);
        previous = decoded->width;
    }
    EXPECT_FALSE(IcnsFile::parse(std::vector<std::uint8_t> { 'i', 'c', 'n' }));
    for (std::size_t cut = 0; cut < bytes->size(); cut += 97) {
        const auto damaged = IcnsFile::parse(std::span(bytes->data(), cut));
        if (damaged) {
            for (const auto &image : damaged->images)
                RgbaImage::decodePng(image.png); // must not fault
        }
    }
}

} // namespace
