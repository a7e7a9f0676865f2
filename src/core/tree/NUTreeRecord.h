// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/convert/DateTime.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quillane::core {

// File-system names of the format column.
inline constexpr const char *proDOSText = "ProDOS";
inline constexpr const char *dos33Text = "DOS 3.3";
inline constexpr const char *pascalText = "Pascal";
inline constexpr const char *hfsText = "HFS";
inline constexpr const char *unknownText = "Unknown";

// The display attributes of one work mirror entry, read from the host file, its NuFX attribute
// block and its resource fork.
struct NUTreeRecord {
    std::string pathName; // relative to the mirror; a folder's ends in "/"
    std::string fileTypeText;
    std::string auxTypeText;
    std::optional<UnixTime> creationDate;
    std::optional<UnixTime> modificationDate;
    std::string format;
    std::uint64_t size = 0;
    std::string access;
    // Why the record could not be read, for the row of a damaged record (no mirror file).
    std::string damage {};

    // Nothing when the path does not lie inside the mirror or its attributes cannot be read.
    static std::optional<NUTreeRecord> initWithPath(
        const std::filesystem::path &path, const std::filesystem::path &directory);

    static std::string stringForFileType(std::uint32_t fileType);
    static std::string convertAccess(std::uint32_t access);
    static std::string translateFileSysID(std::uint32_t fileSysID);
    // "$%04X": at least four upper-case digits.
    static std::string auxTypeString(std::uint32_t auxType);
    // "yyyy-MM-dd" in the current time zone.
    static std::string dateString(UnixTime time);
};

// The path of an entry below a mirror folder, or nothing when it is not below it.
std::optional<std::string> relativeMirrorPath(
    const std::filesystem::path &path, const std::filesystem::path &directory);

} // namespace quillane::core
