// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace quillane::core {

// An HFS four-character code from its four characters, most significant first.
constexpr std::uint32_t fourCharCode(const char (&text)[5])
{
    return (std::uint32_t(std::uint8_t(text[0])) << 24)
        | (std::uint32_t(std::uint8_t(text[1])) << 16) | (std::uint32_t(std::uint8_t(text[2])) << 8)
        | std::uint32_t(std::uint8_t(text[3]));
}

inline constexpr std::uint32_t kCreatorPdos = fourCharCode("pdos");
inline constexpr std::uint32_t kCreatorDCpy = fourCharCode("dCpy");
inline constexpr std::uint32_t kTypeBINA = fourCharCode("BINA");
inline constexpr std::uint32_t kTypeTEXT = fourCharCode("TEXT");
inline constexpr std::uint32_t kTypePS16 = fourCharCode("PS16");
inline constexpr std::uint32_t kTypePSYS = fourCharCode("PSYS");
inline constexpr std::uint32_t kTypeMIDI = fourCharCode("MIDI");
inline constexpr std::uint32_t kTypeAIFF = fourCharCode("AIFF");
inline constexpr std::uint32_t kTypeAIFC = fourCharCode("AIFC");
inline constexpr std::uint32_t kTypeDImg = fourCharCode("dImg");

// The keys under which converted ProDOS types are reported (e.g. in JSON listings).
inline constexpr const char *PDOSFileType = "PdosFileType";
inline constexpr const char *PDOSAuxType = "PdosAuxType";

// NuFX file-system ID of HFS: its records carry the HFS codes themselves.
inline constexpr std::uint16_t kFileSysHFS = 5;

struct HfsCodes {
    std::uint32_t typeCode = 0;
    std::uint32_t creatorCode = 0;
    friend bool operator==(const HfsCodes &, const HfsCodes &) = default;
};

struct ProdosTypes {
    std::uint32_t fileType = 0;
    std::uint32_t auxType = 0;
    friend bool operator==(const ProdosTypes &, const ProdosTypes &) = default;
};

// How a ProDOS file type and aux type live on a host file as HFS type and creator codes.
class TypesConvert {
public:
    TypesConvert() = delete;

    static HfsCodes hfsCodesForFileType(
        std::uint32_t fileType, std::uint32_t auxType, std::uint16_t fileSysID);
    static ProdosTypes osxFileAttributes(HfsCodes codes, std::uint16_t fileSysID);

    static std::uint32_t getTypeCodeForFileType(std::uint32_t fileType, std::uint32_t auxType);
    static ProdosTypes mapHfsTypes(std::uint32_t typeCode, std::uint32_t creatorCode);
    // 0-15 for a hexadecimal digit, else -1.
    static int FromHex(char digit);
};

} // namespace quillane::core
