// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quillane::core {

// The two listings of a machine-code file (ProDOS types $06 and $FF). Stateless; the opcode
// table is the resource "65C02" (JSON object with the 256-entry arrays "OpcodeLengths",
// "AddressingModes" and "Mnemonics"), read on every disassembly.
class Disasm6502 {
public:
    // One line per instruction, "$0300:   A9 00       LDA   #$00\n", walking the bytes in
    // order from the given address. Nothing when the opcode table resource is missing.
    static std::optional<std::string> generateListing(
        std::span<const std::uint8_t> code, std::uint32_t address);

    // The same with the opcode table given as resource bytes (nothing = missing resource).
    // Entries that are absent or out of range read as a one-byte "???" without operand.
    static std::optional<std::string> generateListing(std::span<const std::uint8_t> code,
        std::uint32_t address, std::optional<std::span<const unsigned char>> table);

    // Sixteen bytes a line, "0300:A9 00 ...\n"; a short last line has a space after each byte.
    static std::string generateHexListing(
        std::span<const std::uint8_t> code, std::uint32_t address);

    // The same with the bytes as text after them, as the preview window shows them: two
    // spaces, then one character a byte with bit 7 cleared, "." for a control character (and
    // DEL); a short last line's text column lines up with the full lines'.
    static std::string generateHexListingWithText(
        std::span<const std::uint8_t> code, std::uint32_t address);
};

} // namespace quillane::core
