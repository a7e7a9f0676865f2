// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace quillane::platform {

// What the program keeps of a host file: HFS type and creator codes (Finder info bytes 0-7,
// big-endian), dates in seconds since 1970, permission bits and size. Symbolic links are
// described, not followed.
struct FileAttributes {
    std::uint32_t hfsTypeCode = 0, hfsCreatorCode = 0;
    std::int64_t modificationDate = 0, creationDate = 0; // seconds since 1970
    std::uint32_t permissions = 0; // mode bits 07777
    std::uint64_t size = 0;
    bool isDirectory = false;
};

// The creation date is the one the attribute layer keeps, else the companion's file dates
// entry, else the file's birth time, else its modification time.
std::optional<FileAttributes> fileAttributes(
    const std::filesystem::path &path, Error *error = nullptr);

// Sets type and creator in the Finder info (keeping its other 24 bytes), both dates and the
// permissions; leaves size alone. A date or permission value of 0 leaves that one as it is, so
// a half-filled value cannot lock a file or move it to 1970. Codes of 0 on a file without
// Finder info add none.
bool setFileAttributes(
    const std::filesystem::path &path, const FileAttributes &attributes, Error *error = nullptr);

// For a file just made (see setExtendedAttributeOfNewFile): its Finder info (when a code is
// set), creation date and modification date, both dates as given, 0 too; the permissions
// when not 0.
bool setAttributesOfNewFile(
    const std::filesystem::path &path, const FileAttributes &attributes, Error *error = nullptr);
// The same, with further attributes of the file written together with the Finder info and the
// creation date (setExtendedAttributesOfNewFile: one native attribute where they fit).
bool setAttributesOfNewFile(const std::filesystem::path &path, const FileAttributes &attributes,
    std::span<const NamedAttributeValue> more, Error *error = nullptr);
// The same for the new file open at descriptor (path is that file's): its native attribute
// and dates are set through the descriptor.
bool setAttributesOfNewFile(int descriptor, const std::filesystem::path &path,
    const FileAttributes &attributes, std::span<const NamedAttributeValue> more,
    Error *error = nullptr);

// The creation date alone, as fileAttributes gives it.
std::optional<std::int64_t> creationDate(const std::filesystem::path &path, Error *error = nullptr);
bool setCreationDate(const std::filesystem::path &path, std::int64_t date, Error *error = nullptr);

} // namespace quillane::platform
