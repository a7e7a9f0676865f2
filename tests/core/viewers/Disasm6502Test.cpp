// SPDX-License-Identifier: Apache-2.0
#include "core/viewers/Disasm6502.h"

#include "core/resources/Resources.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

using quillane::core::Disasm6502;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One run of the disassembler. Whole listings are compared, so the spacing in the expected text
// counts too.
struct DisasmCase {
    const char *name;
    Bytes code;
    // Address of the first byte. Counting stays within 32 bits, so the line after $FFFFFFFF is
    // $0000. At least four digits are printed, and more where needed, as in $10000.
    std::uint32_t address;
    std::string listing;
};

// Must stay in the namespace of DisasmCase for googletest to find it; test output then names the
// case instead of dumping its bytes.
void PrintTo(const DisasmCase &c, std::ostream *os)
{
    *os << c.name;
}

class Disassembly : public testing::TestWithParam<DisasmCase> { };

// Each instruction gives one line: address, the bytes it took in a column 12 wide, mnemonic and
// operand. An instruction cut off by the end of the buffer shows the bytes that are there and
// leaves the operand out, so AD 34 prints LDA alone.
TEST_P(Disassembly, ListsWithTheShippedTable)
{
    const auto listing = Disasm6502::generateListing(GetParam().code, GetParam().address);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(*listing, GetParam().listing);
}

// A branch target is the address after the two-byte instruction plus the signed offset. At $0300,
// FE is -2 and gives $0302 - 2 = $0300; 7F gives $0302 + 127 = $0381. At $0000, 80 is -128, and 2
// - 128 is printed as the 32-bit $FFFFFF82. 02 FF is a single undefined instruction, so the 60
// behind it still comes out as RTS.
INSTANTIATE_TEST_SUITE_P(EdgeCases, Disassembly,
    testing::Values(DisasmCase { "empty_buffer", {}, 0x0300, "" },
        DisasmCase { "one_byte_rts", { 0x60 }, 0x0300, "$0300:   60          RTS\n" },
        DisasmCase {
            "branch_back_to_itself", { 0xD0, 0xFE }, 0x0300, "$0300:   D0 FE       BNE   $0300\n" },
        DisasmCase {
            "branch_forward_most", { 0xD0, 0x7F }, 0x0300, "$0300:   D0 7F       BNE   $0381\n" },
        DisasmCase { "branch_below_zero_is_not_wrapped", { 0xF0, 0x80 }, 0x0000,
            "$0000:   F0 80       BEQ   $FFFFFF82\n" },
        DisasmCase { "addresses_beyond_ffff_keep_five_digits", { 0xEA, 0x80, 0x10 }, 0xFFFF,
            "$FFFF:   EA          NOP\n$10000:   80 10       BRA   $10012\n" },
        DisasmCase { "absolute_operand_high_byte_first", { 0xAD, 0x34, 0x12 }, 0x0800,
            "$0800:   AD 34 12    LDA   $1234\n" },
        DisasmCase { "address_counter_follows_lengths", { 0xA9, 0x00, 0x20, 0xED, 0xFD, 0x60 },
            0x2000,
            "$2000:   A9 00       LDA   #$00\n$2002:   20 ED FD    JSR   $FDED\n$2005:   60        "
            "  RTS\n" },
        DisasmCase { "undefined_opcode", { 0x03, 0xFF }, 0x0300,
            "$0300:   03          ???\n$0301:   FF          ???\n" },
        DisasmCase { "undefined_opcode_with_operand_bytes", { 0x02, 0xFF, 0x60 }, 0x0300,
            "$0300:   02 FF       ???\n$0302:   60          RTS\n" },
        DisasmCase { "undefined_three_byte_opcode_cut_short", { 0xFC, 0x34 }, 0x0300,
            "$0300:   FC 34       ???\n" }));

// Every addressing mode's operand format, one opcode of each.
INSTANTIATE_TEST_SUITE_P(AddressingModes, Disassembly,
    testing::Values(DisasmCase { "mode0_zp_x_indirect", { 0xA1, 0x12 }, 0,
                        "$0000:   A1 12       LDA   ($12,X)\n" },
        DisasmCase { "mode1_zero_page", { 0xA5, 0x12 }, 0, "$0000:   A5 12       LDA   $12\n" },
        DisasmCase { "mode2_immediate", { 0xA9, 0x12 }, 0, "$0000:   A9 12       LDA   #$12\n" },
        DisasmCase {
            "mode3_absolute", { 0x8D, 0x00, 0xC0 }, 0, "$0000:   8D 00 C0    STA   $C000\n" },
        DisasmCase {
            "mode4_zp_indirect_y", { 0xB1, 0x3C }, 0, "$0000:   B1 3C       LDA   ($3C),Y\n" },
        DisasmCase { "mode5_zp_x", { 0xB5, 0x3C }, 0, "$0000:   B5 3C       LDA   $3C,X\n" },
        DisasmCase {
            "mode6_absolute_y", { 0xB9, 0x00, 0x20 }, 0, "$0000:   B9 00 20    LDA   $2000,Y\n" },
        DisasmCase {
            "mode7_absolute_x", { 0x9D, 0x00, 0x20 }, 0, "$0000:   9D 00 20    STA   $2000,X\n" },
        DisasmCase { "mode8_accumulator", { 0x0A }, 0, "$0000:   0A          ASL   A\n" },
        DisasmCase { "mode8_65c02_inc_a", { 0x1A }, 0, "$0000:   1A          INC   A\n" },
        DisasmCase {
            "mode9_relative", { 0x80, 0x02 }, 0x1000, "$1000:   80 02       BRA   $1004\n" },
        DisasmCase { "mode10_implied", { 0xDA }, 0, "$0000:   DA          PHX\n" },
        DisasmCase { "mode11_absolute_indirect", { 0x6C, 0xF0, 0x03 }, 0,
            "$0000:   6C F0 03    JMP   ($03F0)\n" },
        DisasmCase { "mode12_zp_y", { 0xB6, 0x10 }, 0, "$0000:   B6 10       LDX   $10,Y\n" },
        DisasmCase { "mode14_absolute_x_indirect", { 0x7C, 0x00, 0x10 }, 0,
            "$0000:   7C 00 10    JMP   ($1000,X)\n" },
        DisasmCase {
            "mode15_zp_indirect", { 0xB2, 0x06 }, 0, "$0000:   B2 06       LDA   ($06)\n" }));

// The walk stays inside the buffer: a cut-off last instruction shows the bytes it has.
INSTANTIATE_TEST_SUITE_P(BadInput, Disassembly,
    testing::Values(DisasmCase { "three_byte_instruction_with_one_byte", { 0xEA, 0xAD, 0x34 },
                        0x0300, "$0300:   EA          NOP\n$0301:   AD 34       LDA\n" },
        DisasmCase {
            "three_byte_instruction_alone", { 0x20 }, 0x0300, "$0300:   20          JSR\n" },
        DisasmCase { "branch_without_operand", { 0xD0 }, 0x0300, "$0300:   D0          BNE\n" },
        DisasmCase { "addresses_that_wrap_past_32_bits", { 0xEA, 0xEA }, 0xFFFFFFFF,
            "$FFFFFFFF:   EA          NOP\n$0000:   EA          NOP\n" }));

// Holds only a length, as the test makes the bytes from their positions.
struct HexCase {
    const char *name;
    std::size_t length;
    std::uint32_t address;
    // A full row of sixteen ends right after its last byte, while a shorter last row keeps the
    // space behind it: "0F\n" against "10 \n".
    std::string dump;
};

void PrintTo(const HexCase &c, std::ostream *os)
{
    *os << c.name;
}

class HexDump : public testing::TestWithParam<HexCase> { };

// Bytes 0, 1, 2, ... so each line's content is predictable.
TEST_P(HexDump, Lists)
{
    Bytes bytes(GetParam().length);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    // The dump comes back as a plain string with no optional to check, because it takes no table
    // that could be missing.
    EXPECT_EQ(Disasm6502::generateHexListing(bytes, GetParam().address), GetParam().dump);
}

// Rows advance by 16 from the start address, whatever its alignment: 17 bytes from $FFF8 put the
// last one on row 10008. An empty buffer gives no row at all.
INSTANTIATE_TEST_SUITE_P(EdgeCases, HexDump,
    testing::Values(HexCase { "empty", 0, 0x0300, "" },
        HexCase { "one_byte", 1, 0x0300, "0300:00 \n" },
        HexCase { "sixteen_bytes_one_full_line", 16, 0x0300,
            "0300:00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n" },
        HexCase { "seventeen_bytes_and_a_remainder_line", 17, 0x0300,
            "0300:00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n0310:10 \n" },
        HexCase { "remainder_of_three", 19, 0x2000,
            "2000:00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n2010:10 11 12 \n" },
        HexCase { "address_beyond_ffff", 17, 0xFFF8,
            "FFF8:00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10008:10 \n" }));

// The byte here is not 00 as in the one_byte case, so a dump that printed positions in place of
// contents would show.
TEST(Disasm6502, OneByteRtsHexDump)
{
    EXPECT_EQ(Disasm6502::generateHexListing(Bytes { 0x60 }, 0x0300), "0300:60 \n");
}

// No table means no disassembly, not even one of unknown opcodes; that is the result for a table
// that is present but damaged.
TEST(Disasm6502, MissingOpcodeTableGivesNothingButTheHexDumpStillWorks)
{
    const Bytes code { 0x60 };
    EXPECT_FALSE(Disasm6502::generateListing(code, 0x0300, std::nullopt).has_value());
    EXPECT_EQ(Disasm6502::generateHexListing(code, 0x0300), "0300:60 \n");
}

// Disassembles at $0300 with the given text as the opcode table. The span only borrows the text,
// so the string has to live through the call, as a temporary argument does.
std::optional<std::string> withTable(const Bytes &code, const std::string &table)
{
    return Disasm6502::generateListing(code, 0x0300,
        std::span(reinterpret_cast<const unsigned char *>(table.data()), table.size()));
}

TEST(Disasm6502, DamagedTablesStillWalkEveryByte)
{
    // Opcodes 0, 1 and 2 index the first three table entries, so short arrays reach them, and
    // opcode 2 lies past the end of an array of two.
    const Bytes code { 0x00, 0x01, 0x02 };
    const std::string oneByteEach
        = "$0300:   00          ???\n$0301:   01          ???\n$0302:   02          ???\n";
    // Not a table, short arrays, lengths 0 and 9, wrong entry types.
    EXPECT_EQ(withTable(code, "garbage"), oneByteEach);
    EXPECT_EQ(
        withTable(code, R"({"OpcodeLengths": [0, 9], "AddressingModes": [], "Mnemonics": []})"),
        oneByteEach);
    EXPECT_EQ(
        withTable(code, R"({"OpcodeLengths": "x", "AddressingModes": {}, "Mnemonics": [1, 2, 3]})"),
        oneByteEach);
    // Negative and fractional numbers are valid JSON but no lengths or modes. Converted to
    // unsigned, -2 would become a huge step.
    EXPECT_EQ(withTable(code,
                  R"({"OpcodeLengths": [-2, 1.5], "AddressingModes": [-1], "Mnemonics": []})"),
        oneByteEach);
}

TEST(Disasm6502, ModesWithoutOperandPrintNone)
{
    // Mode 13 and modes above 15 print no operand, like mode 10.
    const std::string table
        = R"({"OpcodeLengths": [2, 2, 2], "AddressingModes": [13, 16, 200], "Mnemonics": ["AAA", "BBB", "CCC"]})";
    // The length still counts when a mode prints no operand: each opcode takes its second byte,
    // which shows in the byte column only, and the next address is two further on.
    EXPECT_EQ(withTable(Bytes { 0x00, 0x11, 0x01, 0x22, 0x02, 0x33 }, table),
        "$0300:   00 11       AAA\n$0302:   01 22       BBB\n$0304:   02 33       CCC\n");
}

TEST(Disasm6502, ShippedTableDescribesAll256Opcodes)
{
    const auto resource = quillane::resources::find("65C02");
    ASSERT_TRUE(resource.has_value());
    const auto table = nlohmann::json::parse(resource->begin(), resource->end());
    const auto &lengths = table.at("OpcodeLengths");
    const auto &modes = table.at("AddressingModes");
    const auto &mnemonics = table.at("Mnemonics");
    // Sizes are asserted, not merely expected, as the loop below indexes all three arrays by
    // opcode.
    ASSERT_EQ(lengths.size(), 256u);
    ASSERT_EQ(modes.size(), 256u);
    ASSERT_EQ(mnemonics.size(), 256u);
    // Each mode implies the instruction length; undefined opcodes print no operand and take
    // the length the processor gives them (checked against the processor in
    // UndefinedOpcodesTakeThe65C02Lengths).
    const unsigned lengthOfMode[16] = { 2, 2, 2, 3, 2, 2, 3, 3, 1, 2, 1, 3, 2, 1, 3, 2 };
    int defined = 0;
    for (unsigned op = 0; op < 256; ++op) {
        const unsigned mode = modes[op].get<unsigned>();
        // Guards the lookup in lengthOfMode, which has 16 entries.
        ASSERT_LT(mode, 16u) << op;
        const std::string mnemonic = mnemonics[op].get<std::string>();
        if (mnemonic == "???") {
            // The length is not compared here, since an undefined opcode may take two or three
            // bytes, while mode 10 means one byte for a defined opcode.
            EXPECT_EQ(mode, 10u) << op;
        } else {
            EXPECT_EQ(lengths[op].get<unsigned>(), lengthOfMode[mode]) << op;
            ++defined;
        }
    }
    // 151 NMOS 6502 opcodes plus the 27 the 65C02 of the enhanced IIe adds.
    EXPECT_EQ(defined, 178);
}

// The enhanced IIe's 65C02 steps over undefined opcodes as no-operations of fixed length:
// $02 $22 $42 $62 $82 $C2 $E2 $44 $54 $D4 $F4 take one operand byte, $5C $DC $FC two, every
// other undefined opcode none. A disassembly running through data has to take the same steps
// to stay in line with the processor.
TEST(Disasm6502, UndefinedOpcodesTakeThe65C02Lengths)
{
    const auto resource = quillane::resources::find("65C02");
    ASSERT_TRUE(resource.has_value());
    const auto table = nlohmann::json::parse(resource->begin(), resource->end());
    const auto &mnemonics = table.at("Mnemonics");
    // Lengths include the opcode itself. The two sets name 14 opcodes, which leaves 64 of the 78
    // undefined ones at one byte.
    const std::set<unsigned> twoBytes { 0x02, 0x22, 0x42, 0x62, 0x82, 0xC2, 0xE2, 0x44, 0x54, 0xD4,
        0xF4 };
    const std::set<unsigned> threeBytes { 0x5C, 0xDC, 0xFC };
    const auto line = [](unsigned address, const std::string &bytes, const char *mnemonic) {
        char text[64];
        std::snprintf(text, sizeof text, "$%04X:   %-12s%s\n", address, bytes.c_str(), mnemonic);
        return std::string(text);
    };
    int undefined = 0;
    for (unsigned op = 0; op < 256; ++op) {
        if (mnemonics[op].get<std::string>() != "???") {
            EXPECT_FALSE(twoBytes.contains(op) || threeBytes.contains(op)) << op;
            continue;
        }
        ++undefined;
        const unsigned length = twoBytes.contains(op) ? 2 : threeBytes.contains(op) ? 3 : 1;
        // The opcode, two one-byte undefined opcodes that a longer one takes as its operand,
        // then an RTS that must come out in step.
        const Bytes code { static_cast<std::uint8_t>(op), 0x03, 0x0B, 0x60 };
        std::string bytes;
        for (unsigned i = 0; i < length; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(code[i]));
            // A space goes between bytes but not before the first.
            bytes += (i ? " " : "") + std::string(hex);
        }
        std::string expected = line(0x0300, bytes, "???");
        // Bytes the opcode did not take come out as instructions of their own: after length 1 both
        // 03 and 0B, after length 2 (02 03) only 0B at $0302, after length 3 (5C 03 0B) neither.
        if (length <= 1)
            expected += line(0x0301, "03", "???");
        if (length <= 2)
            expected += line(0x0302, "0B", "???");
        // RTS sits at $0303 whatever the length, so a step that is too long or too short changes
        // the lines before it or swallows it.
        expected += line(0x0303, "60", "RTS");
        const auto listing = Disasm6502::generateListing(code, 0x0300);
        ASSERT_TRUE(listing.has_value());
        EXPECT_EQ(*listing, expected) << "opcode " << op;
    }
    // 256 less the 178 defined ones.
    EXPECT_EQ(undefined, 78);
}

} // namespace
