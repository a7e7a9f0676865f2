// SPDX-License-Identifier: Apache-2.0
// NufxLib's CRC-16 of thread data (eight bytes a step) against the reader's own byte-at-a-time
// CRC: every length around the step, every start offset within one, and the seeds NuFX uses.
#include "reader/Crc16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

extern "C" std::uint16_t Nu_CalcCRC16(std::uint16_t seed, const std::uint8_t *ptr, int count);

namespace quillane::test {
namespace {

TEST(ThreadCrc, EveryLengthOffsetAndSeedMatchesTheByteAtATimeCrc)
{
    std::mt19937 random(15);
    std::vector<std::uint8_t> bytes(70000);
    for (auto &byte : bytes)
        byte = std::uint8_t(random());
    for (const std::uint16_t seed : { 0x0000, 0xFFFF, 0x1D0F }) {
        for (std::size_t offset = 0; offset < 8; ++offset) {
            for (std::size_t length = 1; length <= 40; ++length) {
                const std::span<const std::uint8_t> part(bytes.data() + offset, length);
                EXPECT_EQ(Nu_CalcCRC16(seed, part.data(), int(length)), reader::crc16(part, seed))
                    << "seed " << seed << " offset " << offset << " length " << length;
            }
        }
        for (const std::size_t length : { 4095, 4096, 4097, 65536, 69993 }) {
            const std::span<const std::uint8_t> part(bytes.data() + 3, length);
            EXPECT_EQ(Nu_CalcCRC16(seed, part.data(), int(length)), reader::crc16(part, seed))
                << "seed " << seed << " length " << length;
        }
    }
}

TEST(ThreadCrc, PiecesChainToTheCrcOfTheWhole)
{
    // NufxLib feeds a thread's data in buffers of whatever size the source gives.
    std::vector<std::uint8_t> bytes(9000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 7 + (i >> 8));
    const std::uint16_t whole = reader::crc16(bytes, 0xFFFF);
    for (const std::size_t piece : { 1, 7, 8, 9, 15, 16, 17, 1000, 4096 }) {
        std::uint16_t crc = 0xFFFF;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::size_t n = std::min(piece, bytes.size() - at);
            crc = Nu_CalcCRC16(crc, bytes.data() + at, int(n));
        }
        EXPECT_EQ(crc, whole) << "pieces of " << piece;
    }
}

} // namespace
} // namespace quillane::test
