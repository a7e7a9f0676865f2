// SPDX-License-Identifier: Apache-2.0
#include "core/convert/TypesConvert.h"

#include <gtest/gtest.h>

using namespace quillane::core;

namespace {

// Checks the conversion between ProDOS file and aux types and HFS type and creator codes. Two
// tables drive it: kToHfs goes from types to codes and back again, and kFromHfs starts from codes,
// some with foreign creators. A loop then sends all 256 file types through both calls, and the
// last test covers the reader of single hex digits. The file system ID goes into both calls
// because HFS records pass through unchanged.
constexpr std::uint16_t kProDOS = 1;

TEST(TypesConvert, FourCharCodesHaveTheirValues)
{
    // The first character is the highest byte, so kTypeTEXT starts with 0x54, the letter T.
    const std::pair<std::uint32_t, std::uint32_t> codes[] = {
        { kCreatorPdos, 0x70646F73 },
        { kTypeBINA, 0x42494E41 },
        { kTypeTEXT, 0x54455854 },
        { kTypePS16, 0x50533136 },
        { kTypePSYS, 0x50535953 },
        { kTypeMIDI, 0x4D494449 },
        { kTypeAIFF, 0x41494646 },
        { kTypeAIFC, 0x41494643 },
        { kTypeDImg, 0x64496D67 },
        { kCreatorDCpy, 0x64437079 },
    };
    for (const auto &[code, value] : codes)
        EXPECT_EQ(code, value);
}

// The types read back have their own field because some conversions lose the aux type: 0xB3 with
// aux 0x0100 becomes kTypePS16 and returns with aux 0.
struct ToHfsCase {
    std::uint32_t fileType, auxType;
    std::uint16_t fileSysID;
    HfsCodes codes;
    ProdosTypes back; // what the codes read back as
};

// The general form is 0x70 in the top byte, then the file type, then 16 bits of aux type, so 0x06
// with 0x2000 gives 0x70062000. Named codes replace it only for certain aux types: 0x04 with aux 0
// is kTypeTEXT, but with aux 0x0050 it is 0x70040050.
const ToHfsCase kToHfs[] = {
    { 0x06, 0x2000, kProDOS, { 0x70062000, kCreatorPdos }, { 0x06, 0x2000 } },
    { 0xFF, 0x2000, kProDOS, { kTypePSYS, kCreatorPdos }, { 0xFF, 0x0000 } },
    { 0xB3, 0x0100, kProDOS, { kTypePS16, kCreatorPdos }, { 0xB3, 0x0000 } },
    { 0xB3, 0xDB01, kProDOS, { 0x70B3DB01, kCreatorPdos }, { 0xB3, 0xDB01 } },
    { 0x00, 0x0000, kProDOS, { kTypeBINA, kCreatorPdos }, { 0x00, 0x0000 } },
    { 0x00, 0x0001, kProDOS, { 0x70000001, kCreatorPdos }, { 0x00, 0x0001 } },
    { 0x04, 0x0000, kProDOS, { kTypeTEXT, kCreatorPdos }, { 0x04, 0x0000 } },
    { 0x04, 0x0050, kProDOS, { 0x70040050, kCreatorPdos }, { 0x04, 0x0050 } },
    { 0xD7, 0x0000, kProDOS, { kTypeMIDI, kCreatorPdos }, { 0xD7, 0x0000 } },
    { 0xD8, 0x0000, kProDOS, { kTypeAIFF, kCreatorPdos }, { 0xD8, 0x0000 } },
    { 0xD8, 0x0001, kProDOS, { kTypeAIFC, kCreatorPdos }, { 0xD8, 0x0001 } },
    { 0xD8, 0x0002, kProDOS, { 0x70D80002, kCreatorPdos }, { 0xD8, 0x0002 } },
    { 0xE0, 0x0005, kProDOS, { kTypeDImg, kCreatorDCpy }, { 0xE0, 0x0005 } },
    { 0xE0, 0x8002, kProDOS, { 0x70E08002, kCreatorPdos }, { 0xE0, 0x8002 } },
    // An aux type of two blanks makes the code look like the hexadecimal form: 'p' is no digit.
    { 0xFC, 0x2020, kProDOS, { 0x70FC2020, kCreatorPdos }, { 0x00, 0x0000 } },
    // Wide values spill into the higher bytes of the 'p' form.
    { 0x100, 0x0000, kProDOS, { 0x71000000, kCreatorPdos }, { 0x00, 0x0000 } },
    { 0x06, 0x12345, kProDOS, { 0x70072345, kCreatorPdos }, { 0x07, 0x2345 } },
    // HFS records keep their codes in both directions.
    { 0x54455854, 0x74747874, kFileSysHFS, { 0x54455854, 0x74747874 }, { 0x54455854, 0x74747874 } },
    { 0xE0, 0x0005, kFileSysHFS, { 0xE0, 0x0005 }, { 0xE0, 0x0005 } },
    { 0x06, 0x2000, kFileSysHFS, { 0x06, 0x2000 }, { 0x06, 0x2000 } },
};

TEST(TypesConvert, ProDOSTypesToHfsCodesAndBack)
{
    for (const auto &c : kToHfs) {
        SCOPED_TRACE(testing::Message()
            << std::hex << "type " << c.fileType << " aux " << c.auxType << " fs " << c.fileSysID);
        const auto codes = TypesConvert::hfsCodesForFileType(c.fileType, c.auxType, c.fileSysID);
        EXPECT_EQ(codes.typeCode, c.codes.typeCode);
        EXPECT_EQ(codes.creatorCode, c.codes.creatorCode);
        // The ID must be the one used on the way out: 0xE0 with 0x0005 stays as it is under
        // kFileSysHFS, while under kProDOS it travels as the disk image codes.
        const auto back = TypesConvert::osxFileAttributes(codes, c.fileSysID);
        EXPECT_EQ(back.fileType, c.back.fileType);
        EXPECT_EQ(back.auxType, c.back.auxType);
    }
}

struct FromHfsCase {
    const char *what;
    HfsCodes codes;
    ProdosTypes types;
};

// The two trailing blanks have to be recognised before the numeric form. The first case is
// 0x42332020, which would otherwise read as type 0x33 with aux 0x2020.
const FromHfsCase kFromHfs[] = {
    { "hex form", { fourCharCode("B3  "), kCreatorPdos }, { 0xB3, 0 } },
    { "hex form, lower case", { fourCharCode("fc  "), kCreatorPdos }, { 0xFC, 0 } },
    { "hex form with a non-digit", { fourCharCode("XY  "), kCreatorPdos }, { 0, 0 } },
    { "TEXT with any creator", { kTypeTEXT, fourCharCode("ttxt") }, { 0x04, 0 } },
    { "TEXT with no creator", { kTypeTEXT, 0 }, { 0x04, 0 } },
    { "AIFC with any creator", { kTypeAIFC, fourCharCode("SCjm") }, { 0xD8, 1 } },
    { "MIDI with any creator", { kTypeMIDI, 0 }, { 0xD7, 0 } },
    { "unknown type, foreign creator", { fourCharCode("JPEG"), fourCharCode("8BIM") }, { 0, 0 } },
    { "'p' form, foreign creator", { 0x70062000, fourCharCode("ttxt") }, { 0, 0 } },
    { "PSYS needs creator pdos", { kTypePSYS, fourCharCode("ttxt") }, { 0, 0 } },
    { "disk image needs both codes", { kTypeDImg, kCreatorPdos }, { 0x49, 0x6D67 } },
    { "first byte of the 'p' form is ignored", { 0x41062000, kCreatorPdos }, { 0x06, 0x2000 } },
    { "nothing at all", { 0, 0 }, { 0, 0 } },
};

TEST(TypesConvert, HfsCodesToProDOSTypes)
{
    for (const auto &c : kFromHfs) {
        const auto types = TypesConvert::osxFileAttributes(c.codes, kProDOS);
        EXPECT_EQ(types.fileType, c.types.fileType) << c.what;
        EXPECT_EQ(types.auxType, c.types.auxType) << c.what;
    }
}

TEST(TypesConvert, EveryProDOSTypeWithItsCommonAuxTypesRoundTrips)
{
    // Apart from the named codes, the 'p' form keeps type and aux type exactly.
    for (std::uint32_t type = 0; type <= 0xFF; ++type) {
        // The list has no 0x2020, since its two blanks would make the code read as the hexadecimal
        // form.
        for (const std::uint32_t aux : { 0x0000u, 0x0001u, 0x0801u, 0x2000u, 0x8002u, 0xFFFFu }) {
            const auto back = TypesConvert::osxFileAttributes(
                TypesConvert::hfsCodesForFileType(type, aux, kProDOS), kProDOS);
            // kTypePSYS and kTypePS16 have no room for an aux type, so 0xFF with 0x2000 returns
            // with 0. An aux type whose high byte is 0xDB keeps 0xB3 in the numeric form.
            const bool collapses = type == 0xFF || (type == 0xB3 && (aux >> 8) != 0xDB);
            EXPECT_EQ(back.fileType, type) << type << "/" << aux;
            EXPECT_EQ(back.auxType, collapses ? 0u : aux) << type << "/" << aux;
        }
    }
}

TEST(TypesConvert, FromHex)
{
    const std::string digits = "0123456789abcdefABCDEF";
    const int values[]
        = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15 };
    for (std::size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(TypesConvert::FromHex(digits[i]), values[i]) << digits[i];
    // Most of these border the digit ranges: the slash and colon around 0 to 9, the at sign before
    // A, the grave accent before a, and g and G after the last letters. The byte 0xB3 is negative
    // where char is signed.
    for (const char other : { 'g', 'G', 'p', ' ', '/', ':', '@', '`', '\0', '\xB3' })
        EXPECT_EQ(TypesConvert::FromHex(other), -1) << int(other);
}

} // namespace
