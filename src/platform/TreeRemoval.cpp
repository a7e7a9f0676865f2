// SPDX-License-Identifier: Apache-2.0
#include "platform/TreeRemoval.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillane::platform {

namespace {

// The kernel's record for one folder entry (getdents64 is called directly: readdir allocates).
struct DirectoryEntry {
    std::uint64_t inode;
    std::int64_t offset;
    // The size of the whole record with its padding, and so the step to the next one in the
    // buffer.
    unsigned short length;
    unsigned char type;
    // The name runs on past this one declared byte to its terminating null, inside the record.
    char name[1];
};

// With O_NOFOLLOW a symbolic link is not opened as a folder, so a scan does not wander into the
// link's target.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isDotOrDotDot(const char *name)
{
    // The tests run left to right, so name[2] is read only when name[1] is a dot and the name is
    // known to go on that far.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

enum class Outcome { Removed, Descend, Failed };

// Removes one entry of the folder `folder`; a folder that still holds something is to be
// descended into.
Outcome removeEntry(int folder, const char *name)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Tries the entry as a file first and lets the error tell a folder apart. An entry that is
        // already gone counts as removed.
        if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT)
            return Outcome::Removed;
        if (errno == EISDIR || errno == EPERM) {
            if (::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT)
                return Outcome::Removed;
            if (errno == ENOTEMPTY || errno == EEXIST)
                return Outcome::Descend;
        }
        // A folder of ours made read-only (a locked folder of the archive) is opened up once.
        if (errno != EACCES || attempt > 0 || ::fchmod(folder, S_IRWXU) != 0)
            break;
    }
    return Outcome::Failed;
}

} // namespace

// Walks the tree in a loop with one fixed buffer and a single folder held open between steps,
// without recursion or allocation, because ExitCleanup::removeAll runs it inside a signal handler.
// A missing path is a success.
bool removeTree(const char *path)
{
    if (::unlink(path) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    if (::rmdir(path) == 0 || errno == ENOENT)
        return true;

    int folder = ::open(path, kFolderFlags);
    if (folder < 0)
        return false;
    // Levels below path. For path/a/b it rises to 2 in b; b is then left for a, whose new scan
    // removes b, and so on up to 0, where the walk must not climb further.
    unsigned depth = 0;
    alignas(DirectoryEntry) char buffer[4096];
    for (;;) {
        int child = -1;
        // Starts afresh with each scan: an entry that failed before a descent is tried again when
        // the walk returns, so the scan that reaches the end decides.
        bool failed = false;
        ::lseek(folder, 0, SEEK_SET);
        for (;;) {
            const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
            if (got <= 0) {
                failed = failed || got < 0;
                break;
            }
            // Stops at the first folder to descend into; the records after it are dropped and read
            // again on the way back.
            for (long at = 0; at < got && child < 0;) {
                const auto *entry = reinterpret_cast<const DirectoryEntry *>(buffer + at);
                at += entry->length;
                if (isDotOrDotDot(entry->name))
                    continue;
                const Outcome outcome = removeEntry(folder, entry->name);
                if (outcome == Outcome::Descend) {
                    child = ::openat(folder, entry->name, kFolderFlags);
                    // A folder that its owner may not read is given full owner access and opened
                    // once more.
                    if (child < 0 && errno == EACCES
                        && ::fchmodat(folder, entry->name, S_IRWXU, 0) == 0)
                        child = ::openat(folder, entry->name, kFolderFlags);
                    // The scan goes on after a failure, so the other entries here are still
                    // removed before false is returned.
                    if (child < 0)
                        failed = true;
                } else if (outcome == Outcome::Failed) {
                    failed = true;
                }
            }
            if (child >= 0)
                break;
        }
        if (child >= 0) {
            ::close(folder);
            folder = child;
            ++depth;
            continue;
        }
        if (failed) {
            ::close(folder);
            return false;
        }
        // This folder is empty: go back up, where it is removed on the next scan.
        if (depth == 0) {
            ::close(folder);
            // The top folder has no open parent to remove it from, so it goes by its path.
            return ::rmdir(path) == 0 || errno == ENOENT;
        }
        const int parent = ::openat(folder, "..", kFolderFlags);
        ::close(folder);
        if (parent < 0)
            return false;
        folder = parent;
        --depth;
    }
}

// Removes direct members only. A matching subfolder cannot be unlinked this way and makes the
// result false, but the remaining matches are still handled.
bool removeFilesStartingWith(const char *folder, const char *prefix)
{
    const int descriptor = ::open(folder, kFolderFlags);
    // Without the folder there is nothing left to remove, which is a success.
    if (descriptor < 0)
        return errno == ENOENT;
    const std::size_t prefixLength = std::strlen(prefix);
    bool ok = true;
    alignas(DirectoryEntry) char buffer[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, descriptor, buffer, sizeof buffer);
        if (got <= 0) {
            ok = ok && got == 0;
            break;
        }
        for (long at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const DirectoryEntry *>(buffer + at);
            at += entry->length;
            // A prefix of one dot would also match the folder's own two dot entries, hence the
            // second test.
            if (std::strncmp(entry->name, prefix, prefixLength) != 0 || isDotOrDotDot(entry->name))
                continue;
            if (::unlinkat(descriptor, entry->name, 0) != 0 && errno != ENOENT)
                ok = false;
        }
    }
    ::close(descriptor);
    return ok;
}

} // namespace quillane::platform
