// SPDX-License-Identifier: Apache-2.0
// Archives of our own, damaged in one header field and given a correct header CRC again, so the
// damage gets past the CRC check and reaches the code that trusts the field.
#include "archive/PackrillArchive.h"
#include "support/ArchiveFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

using archive::PackrillArchive;

std::uint16_t le16(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return std::uint16_t(b.at(at) | b.at(at + 1) << 8);
}

void put16(std::vector<std::uint8_t> &b, std::size_t at, std::uint16_t v)
{
    b.at(at) = std::uint8_t(v);
    b.at(at + 1) = std::uint8_t(v >> 8);
}

void put32(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = std::uint8_t(v >> (8 * i));
}

// CRC-16/XMODEM, as NuFX uses for record headers.
std::uint16_t crc16(const std::uint8_t *p, std::size_t n)
{
    std::uint16_t crc = 0;
    while (n--) {
        crc ^= std::uint16_t(*p++) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? std::uint16_t(crc << 1 ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return crc;
}

struct ThreadField {
    const char *label;
    std::uint16_t threadClass;
    std::size_t offset; // in the 16-byte thread record: 2 format, 8 thread EOF, 12 compressed EOF
    std::uint32_t value;
};

class DamagedHeader : public ::testing::TestWithParam<ThreadField> { };

// The first record's thread of the given class gets the bad value; nothing may crash, and
// what is read stays within what the file holds.
TEST_P(DamagedHeader, IsReadWithoutFault)
{
    const ThreadField field = GetParam();
    TempDir dir;
    const auto path = dir / "damaged.shk";
    RecordCase text { "text", fileItem("HELLO", ':', 0x04, 0), textBytes(300, 1), std::nullopt,
        "HELLO" };
    writeArchive(path.string(), { text }, 3);

    std::vector<std::uint8_t> bytes = readFile(path);
    const std::size_t record = 48; // after the master header
    ASSERT_GT(bytes.size(), record + 64);
    const std::uint16_t attribCount = le16(bytes, record + 6);
    const std::uint32_t threads = le16(bytes, record + 10);
    const std::uint16_t nameLength = le16(bytes, record + attribCount - 2);
    const std::size_t firstThread = record + attribCount + nameLength;
    bool damaged = false;
    for (std::uint32_t t = 0; t < threads; ++t) {
        const std::size_t at = firstThread + 16 * t;
        if (le16(bytes, at) == field.threadClass && !damaged) {
            put32(bytes, at + field.offset, field.value);
            damaged = true;
        }
    }
    ASSERT_TRUE(damaged) << "no thread of class " << field.threadClass;
    const std::size_t headerEnd = firstThread + 16 * threads;
    put16(bytes, record + 4, crc16(bytes.data() + record + 6, headerEnd - record - 6));
    writeFile(path, bytes);

    Error error;
    auto handle = PackrillArchive::openReadOnly(path, &error);
    if (!handle)
        return; // refused as damaged: fine
    if (!handle->readArchive(&error))
        return;
    const auto items = handle->items(&error);
    if (!items)
        return;
    for (const auto &item : *items) {
        const auto data = handle->contentsOfDataForkForItem(item);
        if (data) {
            EXPECT_LE(data->size(), bytes.size() * 8 + 4096) << item.fileName;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, DamagedHeader,
    ::testing::Values(ThreadField { "filename thread longer than its space", 3, 8, 0x7FFFFFF0 },
        ThreadField { "filename thread EOF past its compressed size", 3, 8, 4000 },
        ThreadField { "data thread claims 4 GB", 2, 8, 0xF0000000 },
        ThreadField { "data thread compressed size past the end", 2, 12, 0x7FFFFFF0 },
        // Format 0x7E03 (and kind 0, a data fork, as before): outside NufxLib's enum of formats.
        ThreadField { "data thread of an unknown format", 2, 2, 0x00007E03 }),
    [](const auto &info) {
        std::string name = info.param.label;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
} // namespace quillane::test
