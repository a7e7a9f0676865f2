// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace quillane::reader {

namespace crc16_detail {

constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table {};
    for (unsigned n = 0; n < 256; ++n) {
        std::uint16_t crc = std::uint16_t(n << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
        table[n] = crc;
    }
    return table;
}

inline constexpr std::array<std::uint16_t, 256> kTable = makeTable();

} // namespace crc16_detail

// CRC-16/XMODEM (polynomial 0x1021, no final XOR) a byte at a time through a table, for data
// of any length: NuFX's header CRCs start from 0, version 3 thread CRCs from 0xFFFF.
inline std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t seed = 0)
{
    std::uint16_t crc = seed;
    for (const std::uint8_t byte : bytes)
        crc = std::uint16_t(crc << 8) ^ crc16_detail::kTable[(crc >> 8) ^ byte];
    return crc;
}

} // namespace quillane::reader
