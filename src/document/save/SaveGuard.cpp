// SPDX-License-Identifier: Apache-2.0
#include "document/save/SaveGuard.h"

#include "document/Log.h"
#include "platform/ExitCleanup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace quillane::document::save {

namespace {

// Lets one save at a time work on an archive and clears away what interrupted saves left beside
// it. begin() locks the archive file, checks that the path still names that file, removes old work
// files and then registers this save's own for cleanup. The guard's open descriptor carries the
// lock until the guard is destroyed, and archiveUnchanged() compares that descriptor with the path
// again. removeStaleWorkFiles does the same clearing outside a save, when the lock is free.
std::filesystem::path folderOf(const std::filesystem::path &archive)
{
    return archive.parent_path().empty() ? "." : archive.parent_path();
}

// The save work files of the archive: ".NAME.saving-XXXXXXXX" and NufxLib's copies of them
// (".NAME.saving-XXXXXXXX.YYYYYY").
std::size_t removeWorkFiles(const std::filesystem::path &archive)
{
    const std::string stem = workFileStem(archive);
    std::size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folderOf(archive), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The min keeps the subtraction from wrapping for names shorter than the stem. For "A.SHK"
        // the stem has 14 characters, so a work file's name has 22 (suffix 8) and NufxLib's copy
        // of it 29 (suffix 15).
        const std::size_t suffix = name.size() - std::min(name.size(), stem.size());
        if (!name.starts_with(stem) || (suffix != 8 && suffix != 8 + 7))
            continue;
        // Kept apart from ec, so that a file that cannot be removed does not end the walk.
        std::error_code removeError;
        if (!it->is_symlink(removeError) && std::filesystem::remove(it->path(), removeError)) {
            Log::line("Removed the work file " + it->path().string() + " of an interrupted save");
            ++removed;
        }
    }
    return removed;
}

// Compares device and inode, because a rename over the path leaves the descriptor on the old file.
// A path that no longer exists counts as a different file.
bool sameFile(int descriptor, const std::filesystem::path &path)
{
    struct stat locked { };
    struct stat now { };
    return ::fstat(descriptor, &locked) == 0 && ::stat(path.c_str(), &now) == 0
        && locked.st_dev == now.st_dev && locked.st_ino == now.st_ino;
}

} // namespace

std::string workFileStem(const std::filesystem::path &archive)
{
    return "." + archive.filename().string() + ".saving-";
}

std::unique_ptr<SaveGuard> SaveGuard::begin(const std::filesystem::path &target,
    const std::filesystem::path &temporary, std::string *why, std::chrono::milliseconds patience,
    const std::atomic<bool> *cancel)
{
    std::unique_ptr<SaveGuard> guard(new SaveGuard);
    guard->target_ = target;
    // A new archive has nothing to lock yet: nobody else can have opened it.
    guard->lock_ = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Stays true when lock_ goes back to -1 below, which lets archiveUnchanged() tell an archive
    // that cannot be locked from a new one.
    guard->existed_ = guard->lock_ >= 0;
    if (guard->lock_ >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        // Polls instead of blocking in flock, so that the deadline and cancel are looked at
        // between tries, about every 50 ms.
        while (::flock(guard->lock_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                // A file system without such locks (some network ones): save as before.
                Log::line("The archive " + target.string()
                    + " cannot be locked for saving: " + std::strerror(errno));
                ::close(guard->lock_);
                guard->lock_ = -1;
                break;
            }
            if (cancel && cancel->load())
                return nullptr;
            if (std::chrono::steady_clock::now() >= deadline) {
                *why = "Another program is saving this archive right now. Try again when it "
                       "has finished";
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The save waited for may have renamed a new file over the path; the lock just won would
        // then be on the replaced file and hold off nobody who opens the new one.
        if (guard->lock_ >= 0 && !sameFile(guard->lock_, target)) {
            *why = "Another program replaced the archive while this save waited for it; its "
                   "changes would be lost";
            return nullptr;
        }
    }
    // Removes every file that fits the work file pattern, so a temporary named from workFileStem()
    // must be created only after begin() returns.
    removeWorkFiles(target);
    // Registered as a prefix, which also covers the copies NufxLib names by adding to the
    // temporary's name.
    guard->cleanupToken_ = platform::ExitCleanup::rememberFilesStartingWith(
        folderOf(target), temporary.filename().string());
    return guard;
}

SaveGuard::~SaveGuard()
{
    platform::ExitCleanup::forget(cleanupToken_);
    // Closing the descriptor gives up the lock, and a save polling in begin() can then take it.
    if (lock_ >= 0)
        ::close(lock_);
}

bool SaveGuard::archiveUnchanged() const
{
    if (lock_ >= 0)
        return sameFile(lock_, target_);
    if (existed_)
        return true; // not lockable, so not known
    std::error_code ec;
    return !std::filesystem::exists(target_, ec); // nobody has made it meanwhile
}

std::size_t removeStaleWorkFiles(const std::filesystem::path &archive)
{
    const int lock = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (lock < 0)
        return 0;
    // Held, a save is running and its work files are not stale; while we hold it, none starts.
    const std::size_t removed
        = ::flock(lock, LOCK_EX | LOCK_NB) == 0 ? removeWorkFiles(archive) : 0;
    ::close(lock);
    return removed;
}

} // namespace quillane::document::save
