// SPDX-License-Identifier: Apache-2.0
// Hex dump of arbitrary bytes at an address from the first four bytes; checks the line layout.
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
    const std::string dump = Disasm6502::generateHexListing(code, address);
    const auto lines = static_cast<std::size_t>(std::count(dump.begin(), dump.end(), '\n'));
    if (lines != (code.size() + 15) / 16)
        std::abort();
    return 0;
}
