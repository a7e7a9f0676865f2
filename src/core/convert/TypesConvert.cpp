// SPDX-License-Identifier: Apache-2.0
#include "core/convert/TypesConvert.h"

namespace quillane::core {

namespace {

// 'p', file type, aux type high, aux type low; wider values spill into the higher bytes.
constexpr std::uint32_t pForm(std::uint32_t fileType, std::uint32_t auxType)
{
    // Type 0x06 with aux type 0x2000 gives 0x70062000, which mapHfsTypes splits back into the same
    // two numbers under kCreatorPdos.
    return 0x70000000u + fileType * 0x10000u + auxType;
}

} // namespace

HfsCodes TypesConvert::hfsCodesForFileType(
    std::uint32_t fileType, std::uint32_t auxType, std::uint16_t fileSysID)
{
    // Tested first so that HFS pairs pass through untouched, even 0xE0 with 0x0005, which the next
    // test would turn into kTypeDImg.
    if (fileSysID == kFileSysHFS)
        return { fileType, auxType };
    if (fileType == 0xE0 && auxType == 0x0005)
        return { kTypeDImg, kCreatorDCpy };
    return { getTypeCodeForFileType(fileType, auxType), kCreatorPdos };
}

ProdosTypes TypesConvert::osxFileAttributes(HfsCodes codes, std::uint16_t fileSysID)
{
    if (fileSysID == kFileSysHFS)
        return { codes.typeCode, codes.creatorCode };
    // Has to precede mapHfsTypes, which answers 0x00 and 0x0000 for this pair because its creator
    // is not kCreatorPdos.
    if (codes.creatorCode == kCreatorDCpy && codes.typeCode == kTypeDImg)
        return { 0xE0, 0x0005 };
    return mapHfsTypes(codes.typeCode, codes.creatorCode);
}

// Named codes cover a few combinations; a case whose aux type does not fit breaks out to pForm,
// which keeps the number: 0x04 with 0x0001 becomes 0x70040001.
std::uint32_t TypesConvert::getTypeCodeForFileType(std::uint32_t fileType, std::uint32_t auxType)
{
    switch (fileType) {
    case 0x00:
        if (auxType == 0x0000)
            return kTypeBINA;
        break;
    case 0x04:
        if (auxType == 0x0000)
            return kTypeTEXT;
        break;
    case 0xB3:
        // PS16 carries no aux type, so mapHfsTypes gives it back as 0x0000; a high byte of 0xDB
        // goes to pForm instead, and 0xDB07 is kept as 0x70B3DB07.
        if (((auxType >> 8) & 0xFF) != 0xDB)
            return kTypePS16;
        break;
    case 0xD7:
        if (auxType == 0x0000)
            return kTypeMIDI;
        break;
    case 0xD8:
        if (auxType == 0x0000)
            return kTypeAIFF;
        if (auxType == 0x0001)
            return kTypeAIFC;
        break;
    case 0xFF:
        return kTypePSYS;
    default:
        break;
    }
    return pForm(fileType, auxType);
}

ProdosTypes TypesConvert::mapHfsTypes(std::uint32_t typeCode, std::uint32_t creatorCode)
{
    // These five types are recognised under any creator; the forms after the switch count only
    // under kCreatorPdos.
    switch (typeCode) {
    case kTypeAIFC:
        return { 0xD8, 0x0001 };
    case kTypeAIFF:
        return { 0xD8, 0x0000 };
    case kTypeBINA:
        return { 0x00, 0x0000 };
    case kTypeMIDI:
        return { 0xD7, 0x0000 };
    case kTypeTEXT:
        return { 0x04, 0x0000 };
    default:
        break;
    }
    if (creatorCode != kCreatorPdos)
        return { 0x00, 0x0000 };
    if (typeCode == kTypePSYS)
        return { 0xFF, 0x0000 };
    if (typeCode == kTypePS16)
        return { 0xB3, 0x0000 };
    // Comes before the general split, which would read 'B3  ' as type 0x33 with aux type 0x2020;
    // here the digits give 11 * 16 + 3 = 0xB3.
    if ((typeCode & 0xFFFF) == 0x2020) {
        // 'B3  ': the type written as two hexadecimal digits.
        const int high = FromHex(static_cast<char>(typeCode >> 24));
        const int low = FromHex(static_cast<char>((typeCode >> 16) & 0xFF));
        if (high < 0 || low < 0)
            return { 0x00, 0x0000 };
        return { static_cast<std::uint32_t>(high * 16 + low), 0x0000 };
    }
    return { (typeCode >> 16) & 0xFF, typeCode & 0xFFFF };
}

int TypesConvert::FromHex(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

} // namespace quillane::core
