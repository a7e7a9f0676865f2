// SPDX-License-Identifier: Apache-2.0
// Disassembly of arbitrary code at an address taken from the first four bytes; when the fifth
// byte is odd, the code is also listed with the rest of the input read as the opcode table.
#include "core/viewers/Disasm6502.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using quillane::core::Disasm6502;
    std::uint32_t address = 0;
    const std::size_t head = std::min<std::size_t>(size, 4);
    for (std::size_t i = 0; i < head; ++i)
        address |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    const std::span<const std::uint8_t> code(data + head, size - head);
    const auto listing = Disasm6502::generateListing(code, address);
    if (!listing)
        std::abort();
    // At least one line per three bytes and at most one per byte.
    const auto lines = static_cast<std::size_t>(std::count(listing->begin(), listing->end(), '\n'));
    if (lines > code.size() || lines * 3 < code.size())
        std::abort();
    if (!code.empty() && (code[0] & 1))
        (void)Disasm6502::generateListing(code, address, code.subspan(1));
    return 0;
}
