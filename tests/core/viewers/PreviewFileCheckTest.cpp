// SPDX-License-Identifier: Apache-2.0
#include "core/viewers/PreviewFileCheck.h"

#include "platform/FileAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using quillane::core::checkFileAtPath;

namespace {

constexpr std::uint32_t code(const char (&chars)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(chars[0])) << 24)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(chars[1])) << 16)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(chars[2])) << 8)
        | static_cast<std::uint32_t>(static_cast<unsigned char>(chars[3]));
}

// The types come from the host type and creator codes a mirror file carries, as the Finder
// writes them for ProDOS files: 'p' + type + aux type, or one of the named type codes.
TEST(PreviewFileCheck, ReadsTheTypesFromTheHostCodes)
{
    struct Case {
        std::uint32_t typeCode, creatorCode;
        std::uint32_t fileType, auxType;
    };
    const Case cases[] = {
        { 0x70FC0801, code("pdos"), 0xFC, 0x0801 }, // Applesoft
        { 0x70060300, code("pdos"), 0x06, 0x0300 }, // binary at $0300
        { 0x70B3DB07, code("pdos"), 0xB3, 0xDB07 }, // GS/OS application with its aux type
        { code("PSYS"), code("pdos"), 0xFF, 0x0000 }, // the aux type is not in the code
        { code("PS16"), code("pdos"), 0xB3, 0x0000 }, { code("TEXT"), code("pdos"), 0x04, 0x0000 },
        { code("BINA"), code("pdos"), 0x00, 0x0000 },
        { code("B3  "), code("pdos"), 0xB3, 0x0000 }, // the type in two hexadecimal digits
        { code("TEXT"), code("ttxt"), 0x04, 0x0000 }, // a Mac text file
        { code("APPL"), code("ttxt"), 0x00, 0x0000 }, // nothing ProDOS about it
    };
    const quillane::test::TempDir dir;
    const auto path = dir / "F";
    quillane::test::writeFile(path, { 0x60 });
    for (const Case &c : cases) {
        quillane::platform::FileAttributes attributes = *quillane::platform::fileAttributes(path);
        attributes.hfsTypeCode = c.typeCode;
        attributes.hfsCreatorCode = c.creatorCode;
        ASSERT_TRUE(quillane::platform::setFileAttributes(path, attributes));

        std::uint32_t type = 99, aux = 99;
        ASSERT_TRUE(checkFileAtPath(path, type, aux));
        EXPECT_EQ(type, c.fileType) << std::hex << c.typeCode;
        EXPECT_EQ(aux, c.auxType) << std::hex << c.typeCode;
    }
}

TEST(PreviewFileCheck, UnreadableAttributesGiveZeroesAndFalse)
{
    const quillane::test::TempDir dir;
    std::uint32_t type = 99, aux = 99;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(checkFileAtPath(dir / "absent", type, aux));
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(aux, 0u);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
}

} // namespace
