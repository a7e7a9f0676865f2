// SPDX-License-Identifier: Apache-2.0
// quillane-tool view --image, run as a script runs it: the PNG it writes is the picture the
// converters make, exit 2 for files that are not pictures, and nothing is left behind on failure.
#include "support/TestSupport.h"

#include "core/graphics/HiResScreen.h"
#include "core/graphics/Picture.h"
#include "core/graphics/PngFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace quillane;
using namespace quillane::test;

namespace {

std::string tool()
{
    return binaryPath("quillane-tool").string();
}

// A hi-res page of violet and orange bands, with the FOT mode byte for black and white.
std::vector<unsigned char> hiResPage()
{
    std::vector<unsigned char> page(core::HiResScreen::kPageSize, 0);
    for (std::uint32_t y = 0; y < 192; ++y) {
        for (std::uint32_t col = 0; col < 40; ++col)
            page[core::HiResScreen::lineOffset(y) + col]
                = y < 96 ? (col % 2 ? 0x2A : 0x55) : (col % 2 ? 0xD5 : 0xAA);
    }
    page[120] = 0; // FOT: hi-res black and white
    return page;
}

std::optional<core::RgbaImage> readPng(const fs::path &path)
{
    return core::PngFile::decode(readFile(path));
}

size_t filesIn(const fs::path &dir)
{
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

} // namespace

TEST(ViewImage, WritesThePictureAsPng)
{
    const TempDir dir;
    const auto page = hiResPage();
    writeFile(dir / "PAGE", page);
    const auto picture = core::Picture::decode(page, 0x08, 0x0000);
    ASSERT_TRUE(picture);

    struct Case {
        std::vector<std::string> options;
        const core::RgbaImage *expected;
    };
    for (const Case &c : { Case { { "--type", "06", "--aux", "2000" }, &picture->colour },
             Case { { "--type", "06", "--aux", "$2000", "--monochrome" }, &*picture->monochrome },
             // A FOT whose mode byte asks for black and white is written so, unless asked.
             Case { { "--type", "08", "--aux", "0" }, &*picture->monochrome },
             Case { { "--type", "08", "--colour" }, &picture->colour } }) {
        std::vector<std::string> argv { tool(), "view" };
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), { "--image", (dir / "out.png").string(), (dir / "PAGE").string() });
        const CommandResult r = run(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        const auto png = readPng(dir / "out.png");
        ASSERT_TRUE(png);
        EXPECT_EQ(*png, *c.expected) << c.options[1];
    }
    EXPECT_EQ(filesIn(dir.path()), 2u); // no temporary file left beside the PNG
}

TEST(ViewImage, NotAPictureExitsWith2AndWritesNothing)
{
    const TempDir dir;
    writeFile(dir / "PAGE", hiResPage());
    writeFile(dir / "SHORT", std::vector<unsigned char>(100, 0x55));
    struct Case {
        std::vector<std::string> options;
        std::string file;
        std::string message;
    };
    for (const Case &c : {
             Case { { "--type", "04" }, "PAGE", "file type $04/$0000 is not a picture" },
             Case { { "--type", "06", "--aux", "0800" }, "PAGE", "is not a picture" },
             Case { { "--type", "c1", "--aux", "0001" }, "PAGE", "is not a picture" },
             Case { { "--type", "06", "--aux", "2000" }, "SHORT", "(wrong size or damaged)" },
             Case { { "--type", "c1" }, "PAGE", "(wrong size or damaged)" },
             Case { { "--type", "c0", "--aux", "2" }, "SHORT", "(wrong size or damaged)" },
         }) {
        std::vector<std::string> argv { tool(), "view" };
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), { "--image", (dir / "out.png").string(), (dir / c.file).string() });
        const CommandResult r = run(argv);
        EXPECT_EQ(r.exitCode, 2) << c.options[1] << " " << c.file;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.png"));
    }
}

TEST(ViewImage, UsageAndWriteErrors)
{
    const TempDir dir;
    writeFile(dir / "PAGE", hiResPage());
    const std::string page = (dir / "PAGE").string();
    // --colour and --monochrome belong to --image; --image and --hex do not mix.
    for (const auto &argv : std::vector<std::vector<std::string>> {
             { tool(), "view", "--type", "06", "--aux", "2000", "--monochrome", page },
             { tool(), "view", "--type", "06", "--hex", "--image", (dir / "x.png").string(), page },
             { tool(), "view", "--type", "06", "--image" } }) {
        const CommandResult r = run(argv);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("usage: quillane-tool view"), std::string::npos) << r.err;
    }
    // A folder that is not there.
    const CommandResult r = run({ tool(), "view", "--type", "06", "--aux", "2000", "--image",
        (dir / "missing" / "out.png").string(), page });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("could not be saved as \u201Cout.png\u201D"), std::string::npos) << r.err;
    // The text preview is unchanged beside it.
    const CommandResult text = run({ tool(), "view", "--type", "06", "--aux", "2000", page });
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.starts_with("$2000:")) << text.out.substr(0, 40);
}

// One real picture of each kind, as a user would point the tool at files nulib2 extracted.
TEST(ViewImage, RealPictures)
{
    QUILLANE_REQUIRE_PICTURES();
    const TempDir dir;
    struct Case {
        const char *file;
        const char *type;
        const char *aux;
        std::uint32_t width;
        std::uint32_t height;
    };
    for (const Case &c : { Case { "WORLD.MAP.PIC#062000", "06", "2000", 280, 192 },
             Case { "MONARCH#062000", "06", "2000", 560, 384 },
             Case { "DC.TITLE#c00001", "c0", "0001", 320, 200 },
             Case { "USA.MAP#c00002", "c0", "0002", 320, 400 } }) {
        const fs::path file = *picturesDir() / c.file;
        if (!fs::exists(file)) {
            ADD_FAILURE() << c.file << " is missing from the pictures folder";
            continue;
        }
        const CommandResult r = run({ tool(), "view", "--type", c.type, "--aux", c.aux, "--image",
            (dir / "out.png").string(), file.string() });
        ASSERT_EQ(r.exitCode, 0) << c.file << ": " << r.err;
        const auto png = readPng(dir / "out.png");
        ASSERT_TRUE(png) << c.file;
        EXPECT_EQ(png->width, c.width) << c.file;
        EXPECT_EQ(png->height, c.height) << c.file;
    }
}
