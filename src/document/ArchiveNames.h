// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quillane::document {

class Settings;

// "savedArchiveName" + counter ("%lu") + ".nxa": Untitled and 3 give Untitled3.nxa.
std::string makeArchiveName(const std::string &savedArchiveName, unsigned long counter);
std::string makeArchiveName(const Settings &settings, unsigned long counter);

// The first folder/makeArchiveName(n), n = 1, 2, ..., that does not exist. Nothing is created.
std::filesystem::path makeArchivePathName(
    const std::filesystem::path &folder, const std::string &savedArchiveName);
std::filesystem::path makeArchivePathName(
    const std::filesystem::path &folder, const Settings &settings);

// The checks of New before a document is made for a chosen path: the folder must be writable,
// the target is the chosen path with the extension "nxa", and an existing target is refused
// unless autoOverWrite is on. Gives the target, or nothing with the alert's error.
std::optional<std::filesystem::path> newDocumentTarget(
    const std::filesystem::path &chosenPath, bool autoOverWrite, Error *error = nullptr);

// Whether an archive file can only be read: it has no write permission (also for root, who
// could write it anyway), it lies on a read-only volume, or its folder cannot take the new
// file a save writes beside it. Such an archive opens read-only.
bool archiveFileIsReadOnly(const std::filesystem::path &path);

// The alert errors of New and of opening, with the texts users know.
Error readOnlyVolumeError();
Error fileExistsError();
Error readOnlyArchiveError();

} // namespace quillane::document
