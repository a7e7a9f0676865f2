// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <filesystem>

namespace quillane::document::edit {

// The one file-copy routine of the window: into the work mirror (createExtendedAttributes
// set) the copy gets a NuFX attribute block stamped with the time of the copy; out of the
// mirror it gets everything but the block. Data fork, resource fork (the AppleDouble
// companion), Finder info with type and creator codes, dates and permissions always travel.
// An existing file at the destination is replaced, metadata and all. A folder is not a file:
// callers walk folders themselves.
bool copyItemAtPath(const std::filesystem::path &from, const std::filesystem::path &to,
    bool createExtendedAttributes, Error *error = nullptr);

// A name that may be joined to a folder without leaving it: not empty, not "." or "..", no
// "/" and no NUL. Entry names come from archives, so everything joined goes through this.
bool isSafeEntryName(const std::string &name);

} // namespace quillane::document::edit
