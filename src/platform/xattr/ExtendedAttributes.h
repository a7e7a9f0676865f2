// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::platform {

// The Mac attribute names the rest of the program uses. The resource fork lives in the file's
// AppleDouble companion "._NAME" (entry 2); every other name is a native "user." attribute
// ("user.com.apple.FinderInfo", ...), kept in the companion instead where the file system
// refuses it (no user attributes, a symbolic link, a value too large). The Finder info is also
// copied into the companion's entry 9 so that other tools find the type codes there.
// Work-mirror files keep their small values together in one native attribute of ours
// (PackedAttributes.h); every call here reads and changes them under their own names.
// No call ever follows a symbolic link.
inline constexpr const char *kResourceForkAttribute = "com.apple.ResourceFork";
inline constexpr const char *kFinderInfoAttribute = "com.apple.FinderInfo"; // 32 bytes
inline constexpr const char *kNuFXAttribute = "com.apple.NuFX"; // 64 bytes
// The creation date the layer keeps, because Linux cannot set a birth time: 8 bytes, signed
// seconds since 1970, big-endian.
inline constexpr const char *kCreationDateAttribute = "org.quillane.CreationDate";

inline constexpr std::size_t kFinderInfoSize = 32;

// Error domain of the failures below; the code is the errno value (ENOENT for a missing file,
// ENODATA for a missing attribute).
inline constexpr const char *kPOSIXErrorDomain = "NSPOSIXErrorDomain";

// nullopt when the attribute is absent (error code ENODATA) or the file cannot be read.
std::optional<std::vector<std::uint8_t>> getExtendedAttribute(
    const std::filesystem::path &path, std::string_view name, Error *error = nullptr);

std::optional<std::size_t> extendedAttributeSize(
    const std::filesystem::path &path, std::string_view name, Error *error = nullptr);

// Replaces the whole value. The Finder info must be exactly 32 bytes (EINVAL otherwise).
bool setExtendedAttribute(const std::filesystem::path &path, std::string_view name,
    std::span<const std::uint8_t> value, Error *error = nullptr);

// The same for a file the caller has just made, whose name no companion can have yet (a new
// file of the work mirror, whose names never begin with "."): a value the file system keeps
// natively is written without looking for a companion copy to drop; others go the usual way.
bool setExtendedAttributeOfNewFile(const std::filesystem::path &path, std::string_view name,
    std::span<const std::uint8_t> value, Error *error = nullptr);

// Several values for a new file at once (see above). Where the file system keeps user
// attributes, the small ones go together into one native attribute of ours (PackedAttributes.h,
// read back here under their own names), which keeps a work-mirror file's attributes inside
// its inode; a value too large for it is kept natively on its own. Elsewhere each value goes
// the usual way. The resource fork is not taken here (EINVAL).
struct NamedAttributeValue {
    std::string_view name;
    std::span<const std::uint8_t> value;
};
bool setExtendedAttributesOfNewFile(const std::filesystem::path &path,
    std::span<const NamedAttributeValue> values, Error *error = nullptr);
// The same for the new file open at descriptor (path is that file's): the native attribute
// goes through the descriptor, anything else the usual way.
bool setExtendedAttributesOfNewFile(int descriptor, const std::filesystem::path &path,
    std::span<const NamedAttributeValue> values, Error *error = nullptr);

// false (ENODATA) when the file has no such attribute. Removes the companion when nothing is
// left in it.
bool removeExtendedAttribute(
    const std::filesystem::path &path, std::string_view name, Error *error = nullptr);

// Every attribute name the file carries, natively or in its companion, without "user.".
std::vector<std::string> listExtendedAttributes(const std::filesystem::path &path);

// For tests: treat every file system as one that refuses user attributes, so that everything
// goes to the companion. Off by default.
void setNativeAttributesDisabled(bool disabled);
bool nativeAttributesDisabled();

} // namespace quillane::platform
