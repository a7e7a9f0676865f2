// SPDX-License-Identifier: Apache-2.0
#include "document/edit/DiskImage.h"

#include <gtest/gtest.h>

using quillane::document::edit::diskImageGeometry;

namespace {

struct GeometryCase {
    std::uint64_t size;
    bool taken;
    std::uint16_t blockSize;
    std::uint32_t blockCount;
};

class DiskImageGeometryTest : public testing::TestWithParam<GeometryCase> { };

TEST_P(DiskImageGeometryTest, BlockSizeAndCount)
{
    const auto &c = GetParam();
    const auto geometry = diskImageGeometry(c.size);
    ASSERT_EQ(geometry.has_value(), c.taken) << c.size;
    if (!c.taken)
        return;
    EXPECT_EQ(geometry->blockSize, c.blockSize);
    EXPECT_EQ(geometry->blockCount, c.blockCount);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DiskImageGeometryTest,
    testing::Values(GeometryCase { 143360, true, 512, 280 }, // 5.25" ProDOS order
        GeometryCase { 143359, false, 0, 0 }, // neither block size divides it
        GeometryCase { 146720, true, 524, 280 }, // 280 blocks with tags
        GeometryCase { 819200, true, 512, 1600 }, // 3.5" 800K
        GeometryCase { 143360 - 512, false, 0, 0 }, // 279 blocks: too few
        GeometryCase { 268288, true, 512, 524 }, // a multiple of both: 512 wins
        GeometryCase { 4194304ull * 512, true, 512, 4194304 }, // the largest taken
        GeometryCase { 4194305ull * 512, false, 0, 0 }, // one block too many
        GeometryCase { 0, false, 0, 0 }));

} // namespace
