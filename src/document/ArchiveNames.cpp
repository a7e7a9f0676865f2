// SPDX-License-Identifier: Apache-2.0
#include "document/ArchiveNames.h"

#include "document/Settings.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quillane::document {

// Works out where a new archive goes and whether an existing one can be written, and builds the
// errors for the refusals. A default name is found by counting up, while a path the user chose
// goes through newDocumentTarget, which tests the folder before the target, so an unwritable
// folder is the error given even when the file exists too. Each answer describes the disk at the
// moment of the call, as nothing here reserves a name.
std::string makeArchiveName(const std::string &savedArchiveName, unsigned long counter)
{
    return savedArchiveName + std::to_string(counter) + ".nxa";
}

std::string makeArchiveName(const Settings &settings, unsigned long counter)
{
    return makeArchiveName(settings.savedArchiveName().toStdString(), counter);
}

std::filesystem::path makeArchivePathName(
    const std::filesystem::path &folder, const std::string &savedArchiveName)
{
    // Gaps are filled first: with Untitled1.nxa and Untitled3.nxa present, the result is
    // Untitled2.nxa.
    for (unsigned long counter = 1;; ++counter) {
        auto candidate = folder / makeArchiveName(savedArchiveName, counter);
        std::error_code ec;
        // symlink_status does not follow links, so a link whose target is gone still counts as a
        // taken name. With ec passed, a failed query does not throw.
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)))
            return candidate;
    }
}

std::filesystem::path makeArchivePathName(
    const std::filesystem::path &folder, const Settings &settings)
{
    return makeArchivePathName(folder, settings.savedArchiveName().toStdString());
}

bool archiveFileIsReadOnly(const std::filesystem::path &path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return false; // not there: opening says so
    // 0222 covers the write bits of owner, group and others: mode 0444 is read-only at once, while
    // 0644 goes on to access, which asks for the current user.
    if ((info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)
        return true;
    struct statvfs volume { };
    if (::statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
        return true;
    // A bare file name has an empty parent path, which access would reject, so the current folder
    // stands in for it.
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    return ::access(folder.c_str(), W_OK) != 0;
}

Error readOnlyVolumeError()
{
    return { kCocoaErrorDomain, kFileWriteUnknownError,
        "The file couldn\u2019t be saved because the volume is read-only.", {},
        "Try saving the file to a writable volume.", { "OK" } };
}

Error fileExistsError()
{
    return { kCocoaErrorDomain, kFileWriteUnknownError,
        "The file already exists at the selected destination.", {},
        "Your preference is not to overwrite existing files.Use the General Preferences Window to "
        "change it.",
        { "OK" } };
}

Error readOnlyArchiveError()
{
    return { kCocoaErrorDomain, kFileWriteUnknownError, {},
        "The file resides on a volume that is read only.",
        "Copy the file to a writable volume and try again.", { "OK" } };
}

std::optional<std::filesystem::path> newDocumentTarget(
    const std::filesystem::path &chosenPath, bool autoOverWrite, Error *error)
{
    std::filesystem::path folder = chosenPath.parent_path();
    if (folder.empty())
        folder = ".";
    if (access(folder.c_str(), W_OK) != 0) {
        setError(error, readOnlyVolumeError());
        return std::nullopt;
    }
    std::filesystem::path target = chosenPath;
    // The existence test below uses this new name, not the chosen one: choosing Games.shk is
    // refused when Games.nxa exists.
    target.replace_extension("nxa");
    std::error_code ec;
    // With autoOverWrite on, the existing file's path is handed back and the file itself is left
    // as it is.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec)) && !autoOverWrite) {
        setError(error, fileExistsError());
        return std::nullopt;
    }
    return target;
}

} // namespace quillane::document
