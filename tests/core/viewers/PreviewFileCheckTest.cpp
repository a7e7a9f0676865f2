#include "core/viewers/PreviewFileCheck.h"

#include "core/convert/TypesConvert.h"
#include "platform/FileAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using quillane::core::checkFileAtPath;
using quillane::core::HfsCodes;
using quillane::core::TypesConvert;

namespace {

// The types come from the host type and creator codes, as the conversion maps them back.
TEST(PreviewFileCheck, ReadsTheTypesFromTheHostCodes)
{
    const quillane::test::TempDir dir;
    const std::pair<std::uint32_t, std::uint32_t> cases[]
        = { { 0xFC, 0x0801 }, { 0x06, 0x0300 }, { 0xFF, 0x2000 }, { 0x04, 0x0000 }, { 0xB3, 0xDB07 } };
    for (const auto &[fileType, auxType] : cases) {
        const auto path = dir / "F";
        quillane::test::writeFile(path, { 0x60 });
        quillane::platform::FileAttributes attributes = *quillane::platform::fileAttributes(path);
        const HfsCodes codes = TypesConvert::hfsCodesForFileType(fileType, auxType, 1);
        attributes.hfsTypeCode = codes.typeCode;
        attributes.hfsCreatorCode = codes.creatorCode;
        ASSERT_TRUE(quillane::platform::setFileAttributes(path, attributes));
        const auto expected = TypesConvert::osxFileAttributes(codes, 1);

        std::uint32_t type = 99, aux = 99;
        ASSERT_TRUE(checkFileAtPath(path, type, aux));
        EXPECT_EQ(type, expected.fileType) << fileType;
        EXPECT_EQ(aux, expected.auxType) << fileType;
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
