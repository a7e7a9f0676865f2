// SPDX-License-Identifier: Apache-2.0
// Damaged and hostile picture files give no picture and never read or write out of bounds
// (the sanitizer build runs these too).
#include "core/graphics/ApplePreferredFormat.h"
#include "core/graphics/Picture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace quillane::core;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Puts a block header in front of data: a four-byte length, low byte first, then a name-length
// byte and the name. The length counts the whole block, its own four bytes included, so MAIN with
// the default smallMain() is 4 + 1 + 4 + 47 = 56. A lengthDelta other than 0 makes the header lie
// while the bytes stay as they are.
Bytes apfBlock(const std::string &name, const Bytes &data, std::int64_t lengthDelta = 0)
{
    Bytes out(4, 0);
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), data.begin(), data.end());
    const auto length
        = static_cast<std::uint32_t>(static_cast<std::int64_t>(out.size()) + lengthDelta);
    // The length goes in last, over the four zero bytes kept for it, because the size is known
    // only once name and data are in place.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(length >> (8 * i));
    return out;
}

// A MAIN block of one 320-mode line of 4 pixels (2 bytes), one palette.
Bytes smallMain(std::uint16_t width = 4, std::uint16_t tables = 1, std::uint8_t packedSize = 3,
    Bytes line = { 0x01, 0x12, 0x34 })
{
    // Three words, low byte first: the mode (0), the width in pixels and the number of palettes.
    Bytes main { 0x00, 0x00, static_cast<std::uint8_t>(width),
        static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(tables),
        static_cast<std::uint8_t>(tables >> 8) };
    // The cap of 20 keeps the data small for a huge count, yet lets 17 palettes be present in
    // full, so that case can fail only for its count.
    main.insert(main.end(), 32u * std::min<std::uint16_t>(tables, 20), 0x0F);
    // One line, then its directory entry: the packed size and the line's mode word. packedSize is
    // written as given and need not match the bytes in line, which is how the cases below claim 9
    // bytes where 3 follow.
    main.insert(main.end(), { 1, 0, packedSize, 0, 0x00, 0x00 });
    main.insert(main.end(), line.begin(), line.end());
    return main;
}

struct Case {
    const char *name;
    std::uint32_t fileType;
    std::uint32_t auxType;
    Bytes bytes;
};

// Most streams below repeat { 0xFF, value }, a chunk of two bytes that unpacks to 256. So 32
// chunks fill a hi-res page of 8192 bytes, 64 a double one of 16384, and 128 a super hi-res screen
// of 32768; one more or one fewer misses the size.
Bytes repeatedChunks(std::size_t chunks, std::initializer_list<std::uint8_t> chunk)
{
    Bytes out;
    for (std::size_t i = 0; i < chunks; ++i)
        out.insert(out.end(), chunk);
    return out;
}

} // namespace

TEST(PictureDamage, NoPictureFromDamagedFiles)
{
    const std::vector<Case> cases {
        { "empty hi-res BIN", 0x06, 0x2000, {} },
        { "hi-res BIN one byte short", 0x06, 0x2000, Bytes(8183, 0x55) },
        { "BIN between the sizes", 0x06, 0x2000, Bytes(12000, 0) },
        { "double hi-res BIN one byte short", 0x06, 0x2000, Bytes(16383, 0) },
        { "FOT too short for its mode byte", 0x08, 0x0000, Bytes(100, 0) },
        { "FOT of no known size", 0x08, 0x0000, Bytes(9000, 1) },
        { "PIC one byte short", 0xC1, 0x0000, Bytes(32767, 0) },
        { "packed hi-res cut off in a chunk", 0x08, 0x4000,
            [] {
                // The 32 chunks already fill the page. The chunk after them announces 64 literal
                // bytes and has one, so a full page does not excuse a broken tail.
                Bytes b = repeatedChunks(32, { 0xFF, 0x2A });
                b.push_back(0x3F);
                b.push_back(1);
                return b;
            }() },
        { "packed hi-res running past the page", 0x08, 0x4000, repeatedChunks(33, { 0xFF, 0x2A }) },
        { "packed hi-res one chunk past the page", 0x08, 0x4000,
            [] {
                // Here the extra chunk is whole and makes a single byte, the smallest possible
                // excess.
                Bytes b = repeatedChunks(32, { 0xFF, 0x2A });
                b.insert(b.end(), { 0x40, 0 });
                return b;
            }() },
        { "packed hi-res stopping short", 0x08, 0x4000, repeatedChunks(31, { 0xFF, 0x2A }) },
        { "packed double hi-res running past", 0x08, 0x4001, repeatedChunks(65, { 0xFF, 0x00 }) },
        { "packed double hi-res of one page", 0x08, 0x4001, repeatedChunks(32, { 0xFF, 0x00 }) },
        { "packed super hi-res running past", 0xC0, 0x0001, repeatedChunks(129, { 0xFF, 0x11 }) },
        { "packed super hi-res of 36 bytes", 0xC0, 0x0001, { 0x63, 0x11 } },
        { "packed super hi-res four-byte run cut off", 0xC0, 0x0001,
            [] {
                // 127 chunks make 32512 bytes, and 0xBF asks for 64 groups of four, exactly the
                // 256 still needed. Only two of its four pattern bytes are there.
                Bytes b = repeatedChunks(127, { 0xFF, 0x11 });
                b.insert(b.end(), { 0xBF, 1, 2 });
                return b;
            }() },
        { "Paintworks header cut short", 0xC0, 0x0000, Bytes(0x221, 0) },
        { "Paintworks without a line", 0xC0, 0x0000,
            [] {
                // 0x222 is the whole header: a 32-byte palette, a background word and 512 pattern
                // bytes. The one byte unpacked after it is far short of a 160-byte line.
                Bytes b(0x222, 0);
                b.insert(b.end(), { 0x40, 0x11 });
                return b;
            }() },
        { "Paintworks cut off in a chunk", 0xC0, 0x0000,
            [] {
                // The first chunk makes 256 bytes, more than a full line, so the file is refused
                // for the cut-off second chunk and not for lack of lines.
                Bytes b(0x222, 0);
                b.insert(b.end(), { 0xFF, 0x11, 0x3F, 1 });
                return b;
            }() },
        { "APF with no blocks", 0xC0, 0x0002, {} },
        { "APF without MAIN", 0xC0, 0x0002, apfBlock("NOTE", { 1, 0, 'x' }) },
        { "APF MAIN longer than the file", 0xC0, 0x0002, apfBlock("MAIN", smallMain(), 1) },
        { "APF MAIN length cutting its data", 0xC0, 0x0002, apfBlock("MAIN", smallMain(), -6) },
        { "APF MAIN length shorter than its name", 0xC0, 0x0002,
            [] {
                // A block needs at least 9 bytes for its length, name length and the name MAIN.
                // Changing the low byte is enough, as the true length of 56 leaves the other three
                // at 0.
                Bytes b = apfBlock("MAIN", smallMain());
                b[0] = 7;
                return b;
            }() },
        { "APF width 0", 0xC0, 0x0002, apfBlock("MAIN", smallMain(0)) },
        { "APF width past 1280", 0xC0, 0x0002, apfBlock("MAIN", smallMain(1281)) },
        { "APF 17 palettes", 0xC0, 0x0002, apfBlock("MAIN", smallMain(4, 17)) },
        { "APF palettes cut off", 0xC0, 0x0002,
            apfBlock("MAIN", Bytes { 0, 0, 4, 0, 2, 0, 1, 2, 3 }) },
        { "APF line longer than the block", 0xC0, 0x0002, apfBlock("MAIN", smallMain(4, 1, 9)) },
        { "APF line cut off inside a chunk", 0xC0, 0x0002,
            apfBlock("MAIN", smallMain(4, 1, 2, { 0x01, 0x12 })) },
        { "APF directory cut off", 0xC0, 0x0002,
            [] {
                // Keeps the header, the palette, the line count and only half of the four-byte
                // directory entry. apfBlock then writes a length that fits the shortened data, so
                // the block itself is consistent.
                Bytes m = smallMain();
                m.resize(6 + 32 + 4);
                return apfBlock("MAIN", m);
            }() },
    };
    // EXPECT lets the loop go on, so one run names every damaged case that still decodes.
    for (const Case &c : cases)
        EXPECT_FALSE(Picture::decode(c.bytes, c.fileType, c.auxType)) << c.name;

    // The small MAIN itself is a picture: the cases above fail for their damage alone.
    const auto sound = Picture::decode(apfBlock("MAIN", smallMain()), 0xC0, 0x0002);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->colour.width, 4u);
    EXPECT_EQ(sound->colour.height, 1u);
}

TEST(PictureDamage, ApfLinesThatUnpackLongOrShortAreKept)
{
    // A line of 4 pixels (2 bytes) that unpacks to 5 bytes, and one that unpacks to 1.
    const auto longer = ApplePreferredFormat::parse(
        apfBlock("MAIN", smallMain(4, 1, 6, { 0x04, 0x12, 0x34, 0x56, 0x78, 0x9A })));
    ASSERT_TRUE(longer);
    // The line's width decides how much is kept: bytes past the second are dropped here, and a
    // missing one is filled with 0 below.
    EXPECT_EQ(longer->pixels, (Bytes { 0x12, 0x34 }));
    const auto shorter
        = ApplePreferredFormat::parse(apfBlock("MAIN", smallMain(4, 1, 2, { 0x00, 0x12 })));
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->pixels, (Bytes { 0x12, 0x00 }));
    // Trailing bytes that are not a block do not spoil the picture before them.
    Bytes trailing = apfBlock("MAIN", smallMain());
    // Read as a header, these bytes claim a length of 0x7FFFFFFF and a four-letter name that is
    // not there. MAIN has already been read, so the picture must survive.
    trailing.insert(trailing.end(), { 0xFF, 0xFF, 0xFF, 0x7F, 0x04 });
    EXPECT_TRUE(ApplePreferredFormat::parse(trailing));
}

// Random bytes of every picture form: no crash, no read past the input (the sanitizer build
// makes that a failure), and any image that comes back has the size its pixels say.
TEST(PictureDamage, RandomInputsOfEveryForm)
{
    // The fixed seed gives the same 8 x 8 x 4 = 256 inputs on each run, so a failure can be
    // repeated. Changing the order of forms or sizes changes the bytes each one gets.
    std::mt19937 random(19);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> forms { { 0x06, 0x2000 },
        { 0x08, 0x0000 }, { 0x08, 0x4000 }, { 0x08, 0x4001 }, { 0xC1, 0x0000 }, { 0xC0, 0x0000 },
        { 0xC0, 0x0001 }, { 0xC0, 0x0002 } };
    const std::size_t sizes[] { 0, 1, 7, 200, 8184, 8192, 16384, 32768 };
    for (const auto &[fileType, auxType] : forms) {
        for (std::size_t size : sizes) {
            for (int round = 0; round < 4; ++round) {
                Bytes bytes(size);
                for (auto &b : bytes)
                    b = static_cast<std::uint8_t>(random());
                // Nine bytes are the least that hold the header written here, up to the N at index
                // 8. The length is the full input size, so the random bytes after the name become
                // the MAIN data.
                if (fileType == 0xC0 && auxType == 2 && size >= 9) {
                    // Give it a MAIN block header so that the parser gets past the first check.
                    const auto length = static_cast<std::uint32_t>(size);
                    for (int i = 0; i < 4; ++i)
                        bytes[i] = static_cast<std::uint8_t>(length >> (8 * i));
                    bytes[4] = 4;
                    std::copy_n("MAIN", 4, bytes.begin() + 5);
                }
                const auto picture = Picture::decode(bytes, fileType, auxType);
                // Either result is allowed, since random bytes of a right size, such as 8192 for a
                // BIN, are a proper page.
                if (picture) {
                    // Four bytes a pixel; widening to size_t first keeps the product from wrapping
                    // at 32 bits.
                    EXPECT_EQ(picture->colour.pixels.size(),
                        std::size_t { picture->colour.width } * picture->colour.height * 4);
                }
            }
        }
    }
}
