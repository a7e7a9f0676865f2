// SPDX-License-Identifier: Apache-2.0
#include "document/edit/Cleaner.h"

#include "core/item/NuFXAttributeBlock.h"
#include "document/edit/EditLog.h"
#include "platform/FileOperations.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>

namespace fs = std::filesystem;

namespace quillane::document::edit {

std::optional<CleanStep::Identity> CleanStep::identify(const fs::path &file)
{
    // The file itself, a link not followed (the attribute is the link's own).
    struct statx info { };
    if (::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_CTIME,
            &info)
        != 0)
        return std::nullopt;
    Identity identity;
    identity.device = (std::uint64_t(info.stx_dev_major) << 32) | info.stx_dev_minor;
    identity.inode = info.stx_ino;
    if (info.stx_mask & STATX_BTIME)
        identity.bornNs = info.stx_btime.tv_sec * 1'000'000'000LL + info.stx_btime.tv_nsec;
    identity.changedNs = info.stx_ctime.tv_sec * 1'000'000'000LL + info.stx_ctime.tv_nsec;
    return identity;
}

bool CleanStep::isSameFile(const Cleaned &cleaned)
{
    const auto now = identify(cleaned.file);
    if (!now || now->device != cleaned.identity.device || now->inode != cleaned.identity.inode)
        return false;
    if (cleaned.identity.bornNs != 0)
        return now->bornNs == cleaned.identity.bornNs;
    return now->changedNs == cleaned.identity.changedNs;
}

void CleanStep::noteChange(Cleaned &cleaned)
{
    if (const auto now = identify(cleaned.file))
        cleaned.identity.changedNs = now->changedNs;
}

bool CleanStep::keep(const fs::path &file)
{
    const auto identity = identify(file);
    auto block = platform::getExtendedAttribute(file, platform::kNuFXAttribute);
    if (!identity || !block || block->empty())
        return false;
    Cleaned cleaned;
    cleaned.file = file;
    cleaned.identity = *identity;
    cleaned.block = std::move(*block);
    cleaned.optionList = platform::getExtendedAttribute(file, core::kOptionListAttribute);
    cleaned_.push_back(std::move(cleaned));
    return true;
}

bool CleanStep::undo()
{
    bool complete = true;
    for (auto &cleaned : cleaned_) {
        const std::string name = cleaned.file.string();
        if (!isSameFile(cleaned)) {
            logLine("Undo Clean: " + name + " is gone or was replaced; its block is not put back");
            complete = false;
            continue;
        }
        // A block given to the file since the run is newer than the one held: it stays.
        if (platform::extendedAttributeSize(cleaned.file, platform::kNuFXAttribute)) {
            logLine("Undo Clean: " + name + " has a block again; it is left as it is");
            complete = false;
            continue;
        }
        Error error;
        bool done = true;
        if (cleaned.optionList)
            done = platform::setExtendedAttribute(
                cleaned.file, core::kOptionListAttribute, *cleaned.optionList, &error);
        if (done)
            done = platform::setExtendedAttribute(
                cleaned.file, platform::kNuFXAttribute, cleaned.block, &error);
        if (!done) {
            logLine(
                "Undo Clean: the block of " + name + " could not be put back: " + error.message());
            complete = false;
        }
        noteChange(cleaned);
    }
    return complete;
}

bool CleanStep::redo()
{
    bool complete = true;
    for (auto &cleaned : cleaned_) {
        const std::string name = cleaned.file.string();
        // Only the block Undo put back goes again; anything else is the user's since.
        const auto block = isSameFile(cleaned)
            ? platform::getExtendedAttribute(cleaned.file, platform::kNuFXAttribute)
            : std::nullopt;
        if (!block || *block != cleaned.block) {
            logLine(
                "Redo Clean: " + name + " no longer has the block it lost; it is left as it is");
            complete = false;
            continue;
        }
        if (!Cleaner::cleanFile(cleaned.file)) {
            logLine("Redo Clean: the block of " + name + " could not be removed");
            complete = false;
        }
        noteChange(cleaned);
    }
    return complete;
}

bool Cleaner::cleanFile(const fs::path &file, CleanStep *step)
{
    auto size = platform::extendedAttributeSize(file, platform::kNuFXAttribute);
    if (!size || *size == 0)
        return false;
    // Noted before anything goes, so that a file half cleaned can still be put back.
    if (step && !step->keep(file))
        return false;
    if (!platform::removeExtendedAttribute(file, platform::kNuFXAttribute)) {
        if (step)
            step->dropLast(); // nothing went, so nothing is to be put back
        return false;
    }
    // The long option list belongs to the block and means nothing without it.
    if (platform::extendedAttributeSize(file, core::kOptionListAttribute))
        platform::removeExtendedAttribute(file, core::kOptionListAttribute);
    if (step)
        step->cleanedLast();
    return true;
}

Cleaner::Outcome Cleaner::cleanFolders(
    const std::vector<fs::path> &folders, const KeepGoing &keepGoing, CleanStep *step)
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
                if (cleanFile(path, step))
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
