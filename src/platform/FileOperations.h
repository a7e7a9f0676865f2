// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "platform/xattr/AppleDouble.h"

#include <filesystem>
#include <string_view>

namespace quillane::platform {

// Copy, move and remove files and whole folders with everything the attribute layer keeps for
// them: the AppleDouble companion, native attributes (moved into the companion where the
// destination refuses them), the creation date, the modification date and permissions.
// Symbolic links are copied as links. Like the Mac's file manager, none of them replaces an
// existing destination.
bool copyItem(
    const std::filesystem::path &from, const std::filesystem::path &to, Error *error = nullptr);
bool moveItem(
    const std::filesystem::path &from, const std::filesystem::path &to, Error *error = nullptr);
bool removeItem(const std::filesystem::path &path, Error *error = nullptr);

// Whether a folder member is an entry of the program: names beginning with "." never are, so
// companions and other hidden files stay out of trees and archives.
bool isEntryName(std::string_view fileName);

} // namespace quillane::platform
