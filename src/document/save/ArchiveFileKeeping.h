// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>

namespace quillane::document::save {

// The save replaces the archive file with a new one (a rename), so what belongs to the file
// rather than to its contents is carried over by hand: its user extended attributes (tags,
// origin URLs, comments other programs set). Hard links cannot follow: the other names keep
// the old archive. Answers whether every attribute was copied (a file system without user
// attributes has none to copy).
bool keepArchiveFileAttributes(
    const std::filesystem::path &archive, const std::filesystem::path &replacement);

} // namespace quillane::document::save
