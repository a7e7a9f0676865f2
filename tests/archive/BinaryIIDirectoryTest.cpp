// SPDX-License-Identifier: Apache-2.0
#include "archive/BinaryIIDirectory.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

// One Binary II entry: header block and its data padded to 128 bytes.
std::vector<unsigned char> entry(const std::string &name, std::uint8_t type, std::uint16_t aux,
    std::size_t eof, std::uint8_t toFollow)
{
    // Fields not set below stay zero.
    std::vector<unsigned char> block(128, 0);
    block[0] = 0x0A;
    block[1] = 0x47;
    block[2] = 0x4C;
    block[3] = 0xE3;
    block[4] = type;
    // Numbers are stored low byte first: aux type 0x8002 becomes 02 80, and an eof of 300 becomes
    // 2C 01 00.
    block[5] = std::uint8_t(aux);
    block[6] = std::uint8_t(aux >> 8);
    block[7] = 1;
    // Read high byte first, the pair is 0x2D5A: year 22, month 10, day 26.
    block[10] = 0x5A; // 2022-10-26 (year 122 mod 100 -> 22): yyyyyyym mmmddddd
    block[11] = 0x2D;
    block[12] = 40; // 16:40
    block[13] = 16;
    block[18] = 0x02;
    block[20] = std::uint8_t(eof);
    block[21] = std::uint8_t(eof >> 8);
    block[22] = std::uint8_t(eof >> 16);
    // The length byte precedes the characters. The copy is unchecked, so a name must end before
    // byte 127, which holds the count of entries after this one.
    block[23] = std::uint8_t(name.size());
    std::copy(name.begin(), name.end(), block.begin() + 24);
    block[127] = toFollow;
    // Rounds the data up to whole blocks: 300 bytes take 384, 10 take 128 and 0 take none. Data
    // and padding are both 0x55.
    block.resize(128 + (eof + 127) / 128 * 128, 0x55);
    return block;
}

TEST(BinaryIIDirectory, ListsEveryEntry)
{
    TempDir dir;
    // The first entry fills 128 + 384 = 512 bytes, so the second is found only if the reader skips
    // the padding as well as the 300 data bytes.
    auto bytes = entry("ARC1", 0xE0, 0x8002, 300, 1);
    const auto second = entry("NOTES", 0x04, 0, 0, 0);
    bytes.insert(bytes.end(), second.begin(), second.end());
    writeFile(dir / "two.bny", bytes);
    Error error;
    const auto items = archive::listBinaryII(dir / "two.bny", &error);
    ASSERT_TRUE(items) << error.message();
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].fileName, "ARC1");
    EXPECT_EQ((*items)[0].fileType, 0xE0u);
    EXPECT_EQ((*items)[0].auxType, 0x8002u);
    EXPECT_EQ((*items)[0].access, 0xE3u);
    EXPECT_EQ((*items)[0].dataForkUncompressedSize, 300u);
    EXPECT_NE((*items)[0].modificationDateTime, 0);
    EXPECT_EQ((*items)[1].fileName, "NOTES");
    EXPECT_EQ((*items)[1].dataForkUncompressedSize, 0u);
}

TEST(BinaryIIDirectory, DamageIsAnError)
{
    TempDir dir;
    // The undamaged base; each case below spoils one thing in its own copy. The header of ARC2
    // starts at offset 128 + 384 = 512.
    auto good = entry("ARC1", 0xE0, 0x8002, 300, 1);
    const auto second = entry("ARC2", 0xE0, 0x8002, 10, 0);
    good.insert(good.end(), second.begin(), second.end());

    struct Case {
        const char *label;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back(
        { "cut inside the second header", { good.begin(), good.begin() + 128 + 384 + 60 } });
    auto badSignature = good;
    badSignature[128 + 384] = 0;
    cases.push_back({ "second header without signature", badSignature });
    // Only the length byte of the first header changes; the characters stay.
    auto longName = good;
    longName[23] = 65;
    cases.push_back({ "name too long", longName });
    auto noCountdown = good;
    // Both entries now claim that one more follows, where the second should have counted down to
    // 0.
    noCountdown[128 + 384 + 127] = 1;
    cases.push_back({ "entries to follow do not go down", noCountdown });
    for (const Case &c : cases) {
        writeFile(dir / "bad.bny", c.bytes);
        // A new Error for each case, so a message left by an earlier one cannot satisfy the check.
        Error error;
        EXPECT_FALSE(archive::listBinaryII(dir / "bad.bny", &error)) << c.label;
        EXPECT_FALSE(error.message().empty()) << c.label;
    }
}

} // namespace
} // namespace quillane::test
