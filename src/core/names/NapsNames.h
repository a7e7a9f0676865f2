// SPDX-License-Identifier: Apache-2.0
#pragma once

// NuLib2's names for extracted forks ("NAPS"): the record's name with "#ttaaaa" (ProDOS file
// type and aux type, lower-case hexadecimal) on it, then "r" for the resource fork or "i" for
// a disk image. And the types a file arriving from the host without Apple II attributes gets
// from its name: such a suffix first, else a short table of extensions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillane::core {

enum class NapsFork { Data, Resource, DiskImage };

// "#04000a", or "#0000000100000002" when the types do not fit ProDOS's widths; then "r"/"i".
std::string napsSuffix(std::uint32_t fileType, std::uint32_t auxType, NapsFork fork);

// A file name that ends in a NAPS suffix (either form napsSuffix writes), taken apart.
struct NapsName {
    std::string name; // the name without the suffix, "%%" made "%" again
    std::uint32_t fileType = 0;
    std::uint32_t auxType = 0;
    NapsFork fork = NapsFork::Data;
};
std::optional<NapsName> parseNapsName(const std::string &fileName);

// What an arriving file's name says of it.
struct TypesFromName {
    std::string name; // the name to store it under (a NAPS suffix removed)
    std::uint32_t fileType = 0;
    std::uint32_t auxType = 0;
    bool diskImage = false; // its bytes are a disk's blocks (fileType 0, auxType the count)
};

// The types for a file of this name and size: a NAPS data or disk-image suffix; else ".txt"
// TXT $0000, ".bin" BIN $0000, ".shk"/".sdk"/".bxy" LBR $8002, and ".po"/".do"/".dsk" of
// exactly 140K a disk image of 280 blocks (case is ignored). nullopt for any other name, and
// for a NAPS resource-fork name (a fork alone is no file).
std::optional<TypesFromName> typesFromName(const std::string &fileName, std::uint64_t size);

} // namespace quillane::core
