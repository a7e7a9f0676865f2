// SPDX-License-Identifier: Apache-2.0
#include "document/edit/Cleaner.h"

#include "core/item/NuFXAttributeBlock.h"
#include "platform/FileOperations.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <system_error>

namespace fs = std::filesystem;

namespace quillane::document::edit {

bool Cleaner::cleanFile(const fs::path &file)
{
    auto size = platform::extendedAttributeSize(file, platform::kNuFXAttribute);
    if (!size || *size == 0)
        return false;
    // The long option list belongs to the block and means nothing without it.
    if (platform::extendedAttributeSize(file, core::kOptionListAttribute))
        platform::removeExtendedAttribute(file, core::kOptionListAttribute);
    return platform::removeExtendedAttribute(file, platform::kNuFXAttribute);
}

Cleaner::Outcome Cleaner::cleanFolders(
    const std::vector<fs::path> &folders, const KeepGoing &keepGoing)
{
    Outcome outcome;
    for (const auto &folder : folders) {
        std::error_code ec;
        // Symbolic links to folders are not entered: a link could lead out of the chosen folder
        // or around in a circle.
        fs::recursive_directory_iterator walk(
            folder, fs::directory_options::skip_permission_denied, ec);
        if (ec)
            continue; // a folder that cannot be walked contributes nothing
        for (const fs::recursive_directory_iterator end; walk != end; walk.increment(ec)) {
            if (ec)
                break;
            const fs::path path = walk->path();
            ++outcome.entriesWalked;
            // A companion carries the metadata of its file; the attribute layer cleans it
            // through the file itself, so walking into it would only make a companion of it.
            const bool companion = platform::isCompanionName(path.filename().string());
            std::error_code statError;
            // Follows links on purpose: a link to a file counts as a file (its own
            // attribute is then the one asked for and removed, never the target's).
            if (!companion && fs::exists(path, statError) && !fs::is_directory(path, statError)) {
                if (cleanFile(path))
                    ++outcome.filesCleaned;
            }
            if (keepGoing && !keepGoing()) {
                outcome.stopped = true;
                return outcome;
            }
        }
    }
    return outcome;
}

} // namespace quillane::document::edit
