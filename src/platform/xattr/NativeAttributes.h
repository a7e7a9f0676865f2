// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Thin calls on the kernel's extended attributes (l*xattr: never through a symbolic link),
// shared by the attribute layer and the file operations.
namespace quillane::platform::detail {

enum class NativeStatus {
    Done,
    Absent, // no such attribute
    Refused, // the file system or the file type does not keep this attribute
    Failed, // anything else; errno is in the code
};

struct NativeResult {
    NativeStatus status = NativeStatus::Done;
    int code = 0;
};

// "user." + name.
std::string nativeName(std::string_view name);

struct NativeSize {
    NativeStatus status = NativeStatus::Done;
    int code = 0;
    std::size_t size = 0;
};
NativeSize nativeSize(const std::filesystem::path &path, const std::string &fullName);

NativeResult nativeGet(const std::filesystem::path &path, const std::string &fullName,
    std::vector<std::uint8_t> &value);
NativeResult nativeSet(const std::filesystem::path &path, const std::string &fullName,
    std::span<const std::uint8_t> value);
// The same on an open file (fsetxattr): no path to walk again.
NativeResult nativeSetOn(
    int descriptor, const std::string &fullName, std::span<const std::uint8_t> value);
NativeResult nativeRemove(const std::filesystem::path &path, const std::string &fullName);
// Full names ("user.x", "security.y"); empty when the file system keeps none.
std::vector<std::string> nativeList(const std::filesystem::path &path);

// An error value for a failed call on a file, with the system's text as the reason.
Error posixError(int code, const std::string &description);
// “NAME” with the file's last path component.
std::string quoted(const std::filesystem::path &path);
// false with a "doesn't exist" error when nothing (not even a dangling link) is at the path.
bool checkExists(const std::filesystem::path &path, Error *error);

} // namespace quillane::platform::detail
