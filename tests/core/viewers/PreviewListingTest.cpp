// SPDX-License-Identifier: Apache-2.0
#include "core/viewers/PreviewListing.h"
#include "core/viewers/Disasm6502.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using quillane::core::Disasm6502;
using quillane::core::PreviewListing;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs file contents with a ProDOS file type and aux type through PreviewListing and compares the
// text and hex listings that come back. Text types yield decoded text and no hex dump, BASIC is
// listed as a program, and binary and system files yield a disassembly together with a dump. The
// type picks the route, the aux type may supply the start address, and a type outside the table
// yields no listing. The parameterised cases cover the text routes; the tests after them cover
// addresses, size limits, missing tables, reading from disk and the dump's text column.
struct TextCase {
    const char *name;
    std::uint32_t fileType;
    Bytes bytes;
    std::string text;
};

// GoogleTest finds this overload through the parameter's type and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class TextPreview : public testing::TestWithParam<TextCase> { };

// An absent hexListing is required here, not an empty one, even for an empty file.
TEST_P(TextPreview, ShowsTextWithoutTabs)
{
    const auto listing = PreviewListing::initTextObject(GetParam().bytes, GetParam().fileType, 0);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(listing->txtListing, GetParam().text);
    EXPECT_FALSE(listing->hasHexDump);
    EXPECT_FALSE(listing->hexListing.has_value());
}

// Type 0x04 clears bit 7, so 0x8E 0xE1 becomes 0x0E and "a", whereas 0xB0 and 0x50 read the same
// high bytes as Mac Roman. The expected "\x0E" and "a" are separate literals because a hex escape
// would otherwise take in the "a" as another digit. In the BASIC case 0x0A 0x00 is line number 10,
// 0xBA is the PRINT token, and the closing zeros end the line and the program.
INSTANTIATE_TEST_SUITE_P(ByFileType, TextPreview,
    testing::Values(
        TextCase { "txt_clears_bit_7_and_keeps_cr", 0x04, { 0xC8, 0xC9, 0x8D }, "HI\r" },
        TextCase { "txt_high_bytes_become_ascii_not_mac_roman", 0x04, { 0x8E, 0xE1 },
            "\x0E"
            "a" },
        TextCase {
            "src_decodes_mac_roman", 0xB0, { 0x41, 0x8E, 0xA5, 0x0D }, "A\xC3\xA9\xE2\x80\xA2\r" },
        TextCase { "gwp_decodes_mac_roman", 0x50, { 0x87, 0xD2 }, "\xC3\xA1\xE2\x80\x9C" },
        TextCase { "empty_text_file", 0x04, {}, "" },
        TextCase { "basic_program", 0xFC,
            { 0x0B, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22, 0x00, 0x00, 0x00 },
            " 10  PRINT \"HI\"\n" }));

TEST(PreviewListing, BinaryDisassemblesAtItsAuxTypeWithAHexTab)
{
    const Bytes code { 0xA9, 0x00, 0x60 };
    const auto listing = PreviewListing::initTextObject(code, 0x06, 0x0300);
    ASSERT_TRUE(listing.has_value());
    // LDA immediate takes two bytes, so a start at $0300 puts RTS at $0302.
    EXPECT_EQ(listing->txtListing, "$0300:   A9 00       LDA   #$00\n$0302:   60          RTS\n");
    EXPECT_TRUE(listing->hasHexDump);
    EXPECT_EQ(listing->hexListing, "0300:A9 00 60 \n");
}

TEST(PreviewListing, SystemFileIsDisassembledFrom2000WhateverItsAuxType)
{
    const Bytes code { 0x60 };
    // The addresses below, at and above $2000 must all give the same listing.
    for (const std::uint32_t aux : { 0x0000u, 0x0800u, 0x2000u, 0xB800u }) {
        const auto listing = PreviewListing::initTextObject(code, 0xFF, aux);
        ASSERT_TRUE(listing.has_value());
        EXPECT_EQ(listing->txtListing, "$2000:   60          RTS\n") << aux;
        EXPECT_EQ(listing->hexListing, "2000:60 \n") << aux;
        EXPECT_TRUE(listing->hasHexDump);
    }
}

TEST(PreviewListing, LargeCodeIsListedOnlyAtItsStartWithANote)
{
    // NOP is a one-byte instruction, so the number of listed lines equals the number of bytes
    // disassembled.
    const Bytes code(3 * 1024 * 1024, 0xEA); // NOP
    const auto listing = PreviewListing::initTextObject(code, 0x06, 0x0000);
    ASSERT_TRUE(listing.has_value());
    const auto lines = std::count(listing->txtListing.begin(), listing->txtListing.end(), '\n');
    EXPECT_EQ(lines, 64 * 1024 + 2); // one NOP a line, then the note after a blank line
    EXPECT_NE(listing->txtListing.find("Only the first 65,536 bytes of 3,145,728 are listed."),
        std::string::npos);
    ASSERT_TRUE(listing->hexListing);
    // The dump has its own, larger limit of 1 MiB, so this file exceeds both limits and each
    // listing carries its own note.
    EXPECT_NE(listing->hexListing->find("Only the first 1,048,576 bytes of 3,145,728"),
        std::string::npos);
    // Position 0 means the dump starts with these bytes and the note does not come before them.
    EXPECT_EQ(listing->hexListing->find("0000:EA EA"), 0u);

    const Bytes small(64 * 1024, 0xEA); // exactly the limit: no note
    const auto whole = PreviewListing::initTextObject(small, 0x06, 0x0000);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->txtListing.find("Only the first"), std::string::npos);
}

TEST(PreviewListing, TypesOutsideTheTableHaveNoPreview)
{
    const Bytes bytes { 0x41, 0x42 };
    // 0x104 shares its low byte with the text type 0x04, so it catches a lookup that cuts the type
    // down to eight bits.
    for (const std::uint32_t type :
        { 0x00u, 0x01u, 0x05u, 0x19u, 0x1Au, 0xB3u, 0xE0u, 0xFAu, 0xFDu, 0x104u }) {
        EXPECT_FALSE(PreviewListing::hasPreview(type)) << type;
        EXPECT_FALSE(PreviewListing::initTextObject(bytes, type, 0).has_value()) << type;
    }
    for (const std::uint32_t type : { 0x04u, 0x06u, 0x50u, 0xB0u, 0xFCu, 0xFFu })
        EXPECT_TRUE(PreviewListing::hasPreview(type)) << type;
}

TEST(PreviewListing, MissingTablesMeanNoWindow)
{
    const Bytes code { 0x60 };
    // Default-constructed tables stand for lookup data that could not be loaded.
    const PreviewListing::Tables none;
    // The hex dump alone could be made, but a BIN file gets no window without its disassembly.
    EXPECT_FALSE(PreviewListing::initTextObject(code, 0x06, 0x0300, none).has_value());
    EXPECT_FALSE(PreviewListing::initTextObject(code, 0xFF, 0, none).has_value());
    EXPECT_FALSE(PreviewListing::initTextObject(Bytes { 0, 0 }, 0xFC, 0x0801, none).has_value());
    // Text needs no table.
    EXPECT_TRUE(PreviewListing::initTextObject(Bytes { 0x41 }, 0x04, 0, none).has_value());
}

TEST(PreviewListing, ReadsTheWholeFile)
{
    const quillane::test::TempDir dir;
    const auto path = dir / "PROG";
    // 39 NOPs and a final RTS make 40 lines, the last at $0800 + 39 = $0827; finding it shows that
    // the end of the file was read.
    Bytes code(40, 0xEA);
    code.back() = 0x60;
    quillane::test::writeFile(path, code);
    const auto listing = PreviewListing::forFile(path, 0x06, 0x0800);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(std::count(listing->txtListing.begin(), listing->txtListing.end(), '\n'), 40);
    EXPECT_NE(listing->txtListing.find("$0827:   60          RTS\n"), std::string::npos);
    EXPECT_FALSE(PreviewListing::forFile(dir / "absent", 0x06, 0x0800).has_value());
    EXPECT_FALSE(PreviewListing::forFile(dir.path(), 0x04, 0).has_value()); // a folder
}

} // namespace

// The window's hex dump: each line's bytes as text after them, bit 7 cleared and control
// characters as dots, the text column lined up on a short last line; the command line's dump
// (the default) stays the bytes alone.
TEST(PreviewListing, TheWindowsHexDumpHasATextColumn)
{
    Bytes code;
    // Setting bit 7 turns "H" from 0x48 into 0xC8, so the dump shows the stored byte while the
    // text column shows the letter.
    for (const unsigned char c : std::string("HELLO, WORLD"))
        code.push_back(static_cast<std::uint8_t>(c | 0x80)); // Apple II text, high bit set
    // These four bring the first row to exactly 16 bytes. 0xFF becomes 0x7F once bit 7 is cleared,
    // so it is a control character too and shows as a dot.
    for (const std::uint8_t c : { 0x00, 0x0D, 0x7F, 0xFF }) // NUL, CR, DEL, DEL with bit 7
        code.push_back(c);
    for (const unsigned char c : std::string("a~ "))
        code.push_back(c);
    // A full row has 47 characters of hex and two spaces before its text. The second row has only
    // eight characters of hex, so it needs 41 spaces for its text to start in the same column.
    const auto window = PreviewListing::initTextObject(code, 0x06, 0x0300,
        PreviewListing::Tables::shipped(), PreviewListing::HexColumns::BytesAndText);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->hexListing,
        "0300:C8 C5 CC CC CF AC A0 D7 CF D2 CC C4 00 0D 7F FF  HELLO, WORLD....\n"
        "0310:61 7E 20                                         a~ \n");
    const auto tool = PreviewListing::initTextObject(code, 0x06, 0x0300);
    ASSERT_TRUE(tool.has_value());
    // Without the text column a full row ends right after its last byte, but a short row keeps one
    // trailing space.
    EXPECT_EQ(
        tool->hexListing, "0300:C8 C5 CC CC CF AC A0 D7 CF D2 CC C4 00 0D 7F FF\n0310:61 7E 20 \n");
    // Nothing to dump, nothing shown; a whole line has no padding.
    EXPECT_EQ(Disasm6502::generateHexListingWithText({}, 0x2000), "");
    const Bytes line(16, 0xC1);
    EXPECT_EQ(Disasm6502::generateHexListingWithText(line, 0x2000),
        "2000:C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1  AAAAAAAAAAAAAAAA\n");
}
