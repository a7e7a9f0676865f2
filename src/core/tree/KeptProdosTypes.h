// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/convert/TypesConvert.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillane::core {

// Some ProDOS types have no HFS code of their own that keeps the aux type ('PSYS' for every
// SYS file, 'PS16' for S16, 'TEXT' and 'BINA' for aux 0 only): a mirror file's type codes
// alone would give those files back with aux type 0. Such a file carries the exact types in
// this attribute of ours, with the codes they were set with (16 bytes, little-endian: type
// code, creator code, file type, aux type); they count only while the codes are unchanged, so
// an edit of the type codes wins.
inline constexpr const char *kProdosTypesAttribute = "org.quillane.ProDOSTypes";

// The attribute's value when the codes do not give the types back; nullopt when none is needed.
std::optional<std::array<std::uint8_t, 16>> keptProdosTypesValue(
    HfsCodes codes, ProdosTypes types, std::uint16_t fileSysID);

// Writes the attribute when the codes do not give the types back; true when nothing was needed
// or it was written.
bool keepProdosTypesIfLost(
    const std::filesystem::path &file, HfsCodes codes, ProdosTypes types, std::uint16_t fileSysID);

// The kept types while the file's codes are still those they were kept with.
std::optional<ProdosTypes> keptProdosTypes(
    const std::filesystem::path &file, HfsCodes currentCodes);

// ProDOS, the file system every mirror file is read and typed as unless told otherwise.
inline constexpr std::uint16_t kFileSysProDOS = 1;

// The one way to read a mirror file's exact ProDOS type and aux type: the kept types while the
// codes are those they were kept with, otherwise what the type and creator codes say (read as
// fileSysID). nullopt when the file's attributes cannot be read.
std::optional<ProdosTypes> exactProdosTypes(
    const std::filesystem::path &file, std::uint16_t fileSysID = kFileSysProDOS);
// The same from codes already read; mayBeKept false skips the look-up when the caller knows
// the file carries no kept types.
ProdosTypes exactProdosTypes(const std::filesystem::path &file, HfsCodes codes,
    std::uint16_t fileSysID, bool mayBeKept = true);

// The one way to write them: sets the codes for the types and keeps the exact types beside
// them where the codes cannot hold them (removing kept types that no longer apply). The
// file's other attributes (dates, Finder flags) stay.
bool setExactProdosTypes(
    const std::filesystem::path &file, ProdosTypes types, std::uint16_t fileSysID = kFileSysProDOS);

} // namespace quillane::core
