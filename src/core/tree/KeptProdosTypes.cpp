// SPDX-License-Identifier: Apache-2.0
#include "core/tree/KeptProdosTypes.h"

#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <array>

namespace quillane::core {

namespace {

// Keeps a file's exact ProDOS types in an extended attribute when its HFS codes would convert back
// to different ones, and reads them back. Writing computes the codes, stores them on the file,
// then either writes the 16-byte value or clears an old one. Reading trusts that value while the
// codes inside it equal the file's current codes, and otherwise converts the codes. put32 and
// get32 must agree on offsets and byte order, since the two directions share no other description
// of the layout.
void put32(std::array<std::uint8_t, 16> &bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get32(const std::vector<std::uint8_t> &bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    // Starts at the highest byte, since the lowest comes first in memory: 00 20 00 00 gives
    // 0x2000. The decrement sits in the test because an unsigned index can't go below zero.
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | bytes[offset + i];
    return value;
}

} // namespace

std::optional<std::array<std::uint8_t, 16>> keptProdosTypesValue(
    HfsCodes codes, ProdosTypes types, std::uint16_t fileSysID)
{
    // Converts the codes back with the same fileSysID; equality means that they already carry the
    // types.
    if (TypesConvert::osxFileAttributes(codes, fileSysID) == types)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes {};
    put32(bytes, 0, codes.typeCode);
    put32(bytes, 4, codes.creatorCode);
    put32(bytes, 8, types.fileType);
    put32(bytes, 12, types.auxType);
    return bytes;
}

bool keepProdosTypesIfLost(
    const std::filesystem::path &file, HfsCodes codes, ProdosTypes types, std::uint16_t fileSysID)
{
    const auto bytes = keptProdosTypesValue(codes, types, fileSysID);
    // When no value is needed, an attribute already on the file is left as it is;
    // setExactProdosTypes is what removes it.
    return !bytes || platform::setExtendedAttribute(file, kProdosTypesAttribute, *bytes);
}

std::optional<ProdosTypes> keptProdosTypes(const std::filesystem::path &file, HfsCodes currentCodes)
{
    auto bytes = platform::getExtendedAttribute(file, kProdosTypesAttribute);
    // get32 checks no bounds, so the size must be settled before offsets up to 15 are read.
    if (!bytes || bytes->size() != 16)
        return std::nullopt;
    if (HfsCodes { get32(*bytes, 0), get32(*bytes, 4) } != currentCodes)
        return std::nullopt;
    return ProdosTypes { get32(*bytes, 8), get32(*bytes, 12) };
}

std::optional<ProdosTypes> exactProdosTypes(
    const std::filesystem::path &file, std::uint16_t fileSysID)
{
    const auto attributes = platform::fileAttributes(file);
    if (!attributes)
        return std::nullopt;
    return exactProdosTypes(
        file, HfsCodes { attributes->hfsTypeCode, attributes->hfsCreatorCode }, fileSysID);
}

ProdosTypes exactProdosTypes(
    const std::filesystem::path &file, HfsCodes codes, std::uint16_t fileSysID, bool mayBeKept)
{
    if (mayBeKept) {
        if (auto kept = keptProdosTypes(file, codes))
            return *kept;
    }
    return TypesConvert::osxFileAttributes(codes, fileSysID);
}

bool setExactProdosTypes(
    const std::filesystem::path &file, ProdosTypes types, std::uint16_t fileSysID)
{
    auto attributes = platform::fileAttributes(file);
    if (!attributes)
        return false;
    const HfsCodes codes
        = TypesConvert::hfsCodesForFileType(types.fileType, types.auxType, fileSysID);
    attributes->hfsTypeCode = codes.typeCode;
    attributes->hfsCreatorCode = codes.creatorCode;
    // The codes go first, so a failure here leaves the attribute untouched, while a later failure
    // returns false with the new codes already in place.
    if (!platform::setFileAttributes(file, *attributes))
        return false;
    if (TypesConvert::osxFileAttributes(codes, fileSysID) == types) {
        // Kept types of earlier codes would count again should the codes come back.
        if (platform::getExtendedAttribute(file, kProdosTypesAttribute))
            return platform::removeExtendedAttribute(file, kProdosTypesAttribute);
        return true;
    }
    return keepProdosTypesIfLost(file, codes, types, fileSysID);
}

} // namespace quillane::core
