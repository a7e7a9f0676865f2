// SPDX-License-Identifier: Apache-2.0
#pragma once

// NuLib2's names for extracted forks ("NAPS"): the record's path with "#ttaaaa" (ProDOS file
// type and aux type, lower-case hexadecimal) on the file name, then "r" for the resource fork
// or "i" for a disk image. In each name component "%" is written "%%" and "/" "%2F", as NuLib2
// does on Linux; a component NuLib2 would write as ".." (and so outside the folder) becomes
// "%2E%2E" here instead.
#include "core/names/NapsNames.h"
#include "core/tree/NUTreeObject.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillane::tool {

// The suffix itself is core's, shared with the window's names-to-types for arriving files.
using core::NapsFork;
using core::NapsName;
using core::napsSuffix;
using core::parseNapsName;

// A record name's components as host path components, NuLib2's way; empty and "." components
// are dropped (the host path would skip them anyway). Nothing that can leave the folder.
std::vector<std::string> napsComponents(const std::vector<std::string> &recordComponents);

// What extraction needs of one record, read from its mirror file the way a save reads it.
struct MirrorRecord {
    std::vector<std::string> components; // the record's name, cut at its separator
    std::uint32_t fileType = 0;
    std::uint32_t auxType = 0;
    bool isDisk = false;
    bool hasResourceFork = false; // a resource fork, even an empty one (extended storage)
    std::optional<std::vector<std::uint8_t>> resourceFork;
    std::int64_t modificationDate = 0;
};

// nullopt when the mirror file cannot be read.
std::optional<MirrorRecord> readMirrorRecord(
    const std::filesystem::path &file, const std::string &relativePath);

} // namespace quillane::tool
