// SPDX-License-Identifier: Apache-2.0
#pragma once

// Files arriving from the host without Apple II attributes (no Finder info type or creator, no
// NuFX block) get their types from their names: see core::typesFromName.
#include "core/names/NapsNames.h"
#include "document/edit/DiskImage.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quillane::document::edit {

// What the name of a regular file without Apple II attributes says; nothing for a folder, a
// file that carries attributes of its own, or a name the table does not know.
std::optional<core::TypesFromName> typesForArrivingFile(const std::filesystem::path &source);

// The name the file arrives under: without its NAPS suffix where its types come from it.
std::string arrivingName(const std::filesystem::path &source, const std::string &name);

// Gives the mirror copy of an arriving file the types its name gave. A disk image is stored
// as a disk record when its block order is sure: ".po" and NAPS "i" images as they are, ".do"
// (and a ".dsk" found to hold a DOS 3.3 volume) turned into ProDOS block order, a ".dsk"
// holding a ProDOS volume as it is; any other ".dsk" stays a plain file (the log says so).
void applyArrivingTypes(const std::filesystem::path &source, const std::filesystem::path &copy,
    const core::TypesFromName &types);

// NuLib2 extracts a record's resource fork beside its data fork: "NAME#ttaaaa" and
// "NAME#ttaaaar". Arriving together (dropped together, or in one dropped folder), the second
// becomes the first's resource fork instead of a file of its own.
// The data file a resource-fork file belongs to (same folder); nothing for any other name.
std::optional<std::filesystem::path> dataFileOfForkFile(const std::filesystem::path &file);
// Where the resource-fork file of a NuLib2 data file lies; nothing for any other name.
std::optional<std::filesystem::path> forkFileOfDataFile(const std::filesystem::path &file);
// True when both are regular files and the data file takes its types from its name (it has
// no Apple II attributes of its own), so the fork file is its resource fork.
bool joinsAsResourceFork(
    const std::filesystem::path &forkFile, const std::filesystem::path &dataFile);
// Puts the fork file's bytes onto the mirror copy of its data file as its resource fork.
bool joinResourceFork(const std::filesystem::path &forkFile, const std::filesystem::path &copy);

// Marks a mirror file as a disk image of this geometry (storage type, type codes); true when
// written.
bool markAsDiskImage(const std::filesystem::path &copy, const DiskImageGeometry &geometry);

} // namespace quillane::document::edit
