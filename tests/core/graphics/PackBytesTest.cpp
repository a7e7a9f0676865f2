// SPDX-License-Identifier: Apache-2.0
// PackBytes: every kind of chunk, counts at both ends, and the bounds that keep a damaged or
// hostile stream from writing past the screen.
#include "core/graphics/PackBytes.h"

#include <gtest/gtest.h>

#include <vector>

using quillane::core::unpackBytes;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Case {
    const char *name;
    Bytes input;
    Bytes output;
};

Bytes repeated(std::size_t n, std::uint8_t byte)
{
    return Bytes(n, byte);
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST(PackBytes, EachKindOfChunk)
{
    const Bytes sixtyFour = [] {
        Bytes b;
        for (int i = 0; i < 64; ++i)
            b.push_back(static_cast<std::uint8_t>(i * 3));
        return b;
    }();
    const std::vector<Case> cases {
        { "00: one byte as it is", { 0x00, 0x7A }, { 0x7A } },
        { "00: three bytes as they are", { 0x02, 1, 2, 3 }, { 1, 2, 3 } },
        { "00: 64 bytes", concat({ { 0x3F }, sixtyFour }), sixtyFour },
        { "01: one byte once", { 0x40, 0xAA }, { 0xAA } },
        { "01: one byte 5 times", { 0x44, 0xAA }, repeated(5, 0xAA) },
        { "01: one byte 64 times", { 0x7F, 0x11 }, repeated(64, 0x11) },
        { "10: four bytes once", { 0x80, 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        { "10: four bytes 3 times", { 0x82, 1, 2, 3, 4 }, { 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4 } },
        { "11: one byte 4 times", { 0xC0, 0x55 }, repeated(4, 0x55) },
        { "11: one byte 256 times", { 0xFF, 0x55 }, repeated(256, 0x55) },
        { "all four in a row", { 0x01, 9, 8, 0x41, 7, 0x81, 1, 2, 3, 4, 0xC1, 6 },
            concat({ { 9, 8, 7, 7 }, { 1, 2, 3, 4, 1, 2, 3, 4 }, repeated(8, 6) }) },
        { "nothing", {}, {} },
    };
    for (const Case &c : cases) {
        const auto out = unpackBytes(c.input, 1000);
        EXPECT_EQ(out.bytes, c.output) << c.name;
        EXPECT_FALSE(out.cutOff) << c.name;
        EXPECT_FALSE(out.overflowed) << c.name;
        EXPECT_EQ(out.consumed, c.input.size()) << c.name;
        EXPECT_EQ(out.exact(c.output.size()), true) << c.name;
    }
}

TEST(PackBytes, ChunkCutOffByTheEndOfTheInput)
{
    const std::vector<Case> cases {
        { "00 short of its bytes", { 0x41, 5, 0x03, 1, 2 }, { 5, 5 } },
        { "10 short of its four", { 0x80, 1, 2, 3 }, {} },
        { "01 with no byte", { 0x00, 9, 0x45 }, { 9 } },
        { "11 with no byte", { 0xC3 }, {} },
    };
    for (const Case &c : cases) {
        const auto out = unpackBytes(c.input, 1000);
        EXPECT_TRUE(out.cutOff) << c.name;
        EXPECT_FALSE(out.overflowed) << c.name;
        // What came before the cut-off chunk is kept, and counted as consumed.
        EXPECT_EQ(out.bytes, c.output) << c.name;
        EXPECT_FALSE(out.exact(c.output.size())) << c.name;
    }
}

TEST(PackBytes, NeverWritesPastTheCapacity)
{
    // One chunk making 256 bytes into room for 10.
    auto out = unpackBytes(Bytes { 0xFF, 0x42 }, 10);
    EXPECT_EQ(out.bytes, repeated(10, 0x42));
    EXPECT_TRUE(out.overflowed);
    EXPECT_FALSE(out.exact(10));

    // A whole screen's worth of chunks, then more.
    Bytes stream;
    for (int i = 0; i < 129; ++i)
        stream.insert(stream.end(), { 0xFF, static_cast<std::uint8_t>(i) });
    out = unpackBytes(stream, 32768);
    EXPECT_EQ(out.bytes.size(), 32768u);
    EXPECT_TRUE(out.overflowed);
    EXPECT_EQ(out.consumed, 256u); // 128 chunks fill it; the 129th is not taken

    // Exactly full is not an overflow.
    out = unpackBytes(Bytes { 0x43, 1, 0x43, 2 }, 8);
    EXPECT_TRUE(out.exact(8));

    // Nothing at all may be written.
    out = unpackBytes(Bytes { 0x00, 1 }, 0);
    EXPECT_TRUE(out.bytes.empty());
    EXPECT_TRUE(out.overflowed);
}
