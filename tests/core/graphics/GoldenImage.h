// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/graphics/PngFile.h"
#include "core/graphics/RgbaImage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quillane::test {

// Compares an image pixel for pixel with tests/data/graphics/NAME.png. The golden files were
// made by the converters once and checked by eye; with QUILLANE_WRITE_GOLDEN=1 in the
// environment the test writes the file instead (look at it before committing it).
inline void expectGolden(const core::RgbaImage &image, const std::string &name)
{
    const auto path = testDataDir() / "graphics" / (name + ".png");
    if (std::getenv("QUILLANE_WRITE_GOLDEN")) {
        Error error;
        ASSERT_TRUE(core::PngFile::write(path, image, &error)) << error.message();
        GTEST_SKIP() << "wrote " << path;
    }
    const auto golden = core::PngFile::decode(readFile(path));
    ASSERT_TRUE(golden) << path << " is missing or not a PNG";
    ASSERT_EQ(image.width, golden->width) << name;
    ASSERT_EQ(image.height, golden->height) << name;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const core::Rgb got = image.at(x, y), want = golden->at(x, y);
            if (got != want) {
                ADD_FAILURE() << name << ": first difference at (" << x << ", " << y << "): got #"
                              << std::hex << (got.r << 16 | got.g << 8 | got.b) << ", golden #"
                              << (want.r << 16 | want.g << 8 | want.b);
                return;
            }
        }
    }
    EXPECT_EQ(image.pixels, golden->pixels) << name << ": alpha differs";
}

} // namespace quillane::test
