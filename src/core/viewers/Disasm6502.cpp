// SPDX-License-Identifier: Apache-2.0
#include "core/viewers/Disasm6502.h"

#include "core/resources/Resources.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>

namespace quillane::core {

namespace {

// Turns machine code into text, either as instructions or as rows of sixteen bytes. For
// instructions, readOpcodeTable first builds a full 256-entry table from the JSON resource, so any
// byte value can index it; the walk then takes each opcode's length, prints its bytes and mnemonic
// and leaves the operand to appendOperand. The hex listings need no table. All of them build their
// lines with appendf, and nothing is kept between calls.
struct Opcode {
    // Bytes in the instruction, opcode included; kept within 1 to 3 by readOpcodeTable.
    unsigned length = 1;
    // Selects the case in appendOperand; 10 prints no operand.
    unsigned mode = 10;
    std::string mnemonic = "???";
};

using OpcodeTable = std::array<Opcode, 256>;

// The three arrays are read independently, entry by entry, so a missing or short one leaves
// defaults in its own field and does not disturb the others.
OpcodeTable readOpcodeTable(std::span<const unsigned char> bytes)
{
    OpcodeTable table;
    const nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!doc.is_object())
        return table;
    // The pointer leads into doc and is good only as long as doc lives.
    const auto array = [&](const char *key) -> const nlohmann::json * {
        const auto it = doc.find(key);
        return it != doc.end() && it->is_array() ? &*it : nullptr;
    };
    const nlohmann::json *lengths = array("OpcodeLengths");
    const nlohmann::json *modes = array("AddressingModes");
    const nlohmann::json *mnemonics = array("Mnemonics");
    for (std::size_t n = 0; n < table.size(); ++n) {
        Opcode &op = table[n];
        // A length outside 1..3 could stall the walk or read past the instruction it names.
        if (lengths && n < lengths->size() && (*lengths)[n].is_number_unsigned()) {
            // Checked at full width before narrowing: 4294967297 would otherwise become 1 and
            // pass.
            const auto length = (*lengths)[n].get<std::uint64_t>();
            if (length >= 1 && length <= 3)
                op.length = static_cast<unsigned>(length);
        }
        // Capped rather than cast, so that a huge value ends in the default case; 4294967296 would
        // narrow to mode 0.
        if (modes && n < modes->size() && (*modes)[n].is_number_unsigned())
            op.mode = static_cast<unsigned>(
                std::min<std::uint64_t>((*modes)[n].get<std::uint64_t>(), 255));
        if (mnemonics && n < mnemonics->size() && (*mnemonics)[n].is_string())
            op.mnemonic = (*mnemonics)[n].get<std::string>();
    }
    return table;
}

// For short pieces only: text beyond 63 characters is cut. snprintf returns the length the text
// would have had, hence the minimum. Mnemonics come from the resource and are appended directly,
// so they are neither cut nor read as a format.
template<typename... Args> void appendf(std::string &out, const char *format, Args... args)
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n > 0)
        out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// Two-byte operands are stored low byte first, so byte2 is printed before byte1: 00 03 reads as
// $0300. Bytes the instruction does not have arrive as 0.
void appendOperand(std::string &out, unsigned mode, std::uint32_t counter, unsigned length,
    unsigned byte1, unsigned byte2)
{
    switch (mode) {
    case 0:
        appendf(out, "   ($%02X,X)", byte1);
        break;
    case 1:
        appendf(out, "   $%02X", byte1);
        break;
    case 2:
        appendf(out, "   #$%02X", byte1);
        break;
    case 3:
        appendf(out, "   $%02X%02X", byte2, byte1);
        break;
    case 4:
        appendf(out, "   ($%02X),Y", byte1);
        break;
    case 5:
        appendf(out, "   $%02X,X", byte1);
        break;
    case 6:
        appendf(out, "   $%02X%02X,Y", byte2, byte1);
        break;
    case 7:
        appendf(out, "   $%02X%02X,X", byte2, byte1);
        break;
    case 8:
        out += "   A";
        break;
    case 9: {
        // Relative to the next instruction, in 32 bits: no wrap at $FFFF, none at zero either.
        const auto offset = static_cast<std::int8_t>(byte1);
        // The offset is signed and counts from the end of the instruction: at $0300 with length 2,
        // $FE is -2 and leads back to $0300, while $10 leads to $0312.
        const std::uint32_t target
            = counter + length + static_cast<std::uint32_t>(static_cast<std::int32_t>(offset));
        appendf(out, "   $%04X", static_cast<unsigned>(target));
        break;
    }
    case 11:
        appendf(out, "   ($%02X%02X)", byte2, byte1);
        break;
    case 12:
        appendf(out, "   $%02X,Y", byte1);
        break;
    case 14:
        appendf(out, "   ($%02X%02X,X)", byte2, byte1);
        break;
    case 15:
        appendf(out, "   ($%02X)", byte1);
        break;
    default:
        break; // 10, 13 and above 15 print no operand
    }
}

} // namespace

std::optional<std::string> Disasm6502::generateListing(
    std::span<const std::uint8_t> code, std::uint32_t address)
{
    return generateListing(code, address, resources::find("65C02"));
}

std::optional<std::string> Disasm6502::generateListing(std::span<const std::uint8_t> code,
    std::uint32_t address, std::optional<std::span<const unsigned char>> table)
{
    if (!table)
        return std::nullopt;
    const OpcodeTable opcodes = readOpcodeTable(*table);

    std::string out;
    // Used for display and branch targets only; bytes are fetched through pos.
    std::uint32_t counter = address;
    // The walk goes by byte position, so an address range that wraps past $FFFFFFFF still
    // lists every byte once.
    for (std::size_t pos = 0; pos < code.size();) {
        appendf(out, "$%04X:   ", static_cast<unsigned>(counter));
        const Opcode &op = opcodes[code[pos]];
        // Between 1 and 3, which keeps the padding below positive: one byte takes 2 columns and
        // gets 10 spaces, three take 8 and get 4.
        const std::size_t present = std::min<std::size_t>(op.length, code.size() - pos);
        for (std::size_t i = 0; i < present; ++i)
            appendf(out, i == 0 ? "%02X" : " %02X", static_cast<unsigned>(code[pos + i]));
        // The mnemonic starts twelve columns after the first byte, whatever is present.
        out.append(12 - (present * 3 - 1), ' ');
        out += op.mnemonic;
        // A last instruction cut short by the end of the file shows its bytes, no operand.
        if (present == op.length) {
            // Within the code, because all bytes of the instruction are known to be present here.
            const unsigned byte1 = op.length > 1 ? code[pos + 1] : 0;
            const unsigned byte2 = op.length > 2 ? code[pos + 2] : 0;
            appendOperand(out, op.mode, counter, op.length, byte1, byte2);
        }
        out += '\n';
        counter += op.length;
        // A cut-off last instruction takes pos past the end, which also ends the loop.
        pos += op.length;
    }
    return out;
}

std::string Disasm6502::generateHexListing(
    std::span<const std::uint8_t> code, std::uint32_t address)
{
    std::string out;
    out.reserve(code.size() * 3 + code.size() / 16 * 10 + 16);
    // Rounds down to whole lines: 20 bytes give 16, and the other 4 go to the short line below.
    const std::size_t full = code.size() / 16 * 16;
    for (std::size_t line = 0; line < full; line += 16) {
        appendf(out, "%04X:", static_cast<unsigned>(address + static_cast<std::uint32_t>(line)));
        for (std::size_t i = 0; i < 16; ++i)
            appendf(out, i == 0 ? "%02X" : " %02X", static_cast<unsigned>(code[line + i]));
        out += '\n';
    }
    // Skipped when the size is a multiple of sixteen, so empty input gives an empty text.
    if (full < code.size()) {
        appendf(out, "%04X:", static_cast<unsigned>(address + static_cast<std::uint32_t>(full)));
        for (std::size_t i = full; i < code.size(); ++i)
            appendf(out, "%02X ", static_cast<unsigned>(code[i]));
        out += '\n';
    }
    return out;
}

std::string Disasm6502::generateHexListingWithText(
    std::span<const std::uint8_t> code, std::uint32_t address)
{
    // Sixteen two-digit bytes with fifteen spaces between them, 47 columns.
    constexpr std::size_t kBytesWidth = 16 * 3 - 1;
    std::string out;
    out.reserve(code.size() * 4 + code.size() / 16 * 12 + 80);
    for (std::size_t line = 0; line < code.size(); line += 16) {
        const std::size_t count = std::min<std::size_t>(16, code.size() - line);
        appendf(out, "%04X:", static_cast<unsigned>(address + static_cast<std::uint32_t>(line)));
        // Taken after the address, so that one wider than four digits does not upset the padding.
        const std::size_t start = out.size();
        for (std::size_t i = 0; i < count; ++i)
            appendf(out, i == 0 ? "%02X" : " %02X", static_cast<unsigned>(code[line + i]));
        // A full line gets just the 2 spaces; one of four bytes has used 11 columns and gets 38.
        out.append(kBytesWidth - (out.size() - start) + 2, ' ');
        for (std::size_t i = 0; i < count; ++i) {
            // $C1 becomes "A", while $8D becomes $0D and shows as a dot.
            const auto c = static_cast<unsigned char>(code[line + i] & 0x7F);
            out += c < 0x20 || c == 0x7F ? '.' : static_cast<char>(c);
        }
        out += '\n';
    }
    return out;
}

} // namespace quillane::core
