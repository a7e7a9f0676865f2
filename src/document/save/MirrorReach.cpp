// SPDX-License-Identifier: Apache-2.0
#include "document/save/MirrorReach.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

namespace quillane::document::save {

namespace {

constexpr std::size_t kCompanionPrefix = 2; // "._"

// A folder the first walk leaves to be walked on its own, and where its files go.
struct Deferred {
    std::size_t position; // in the first walk's files
    std::string relative;
    bool hidden;
};

struct Walk {
    std::size_t rootLength;
    std::size_t limit;
    MirrorScan scan;
    // Folders this deep are deferred (0: none), so that several threads can walk them.
    int deferDepth = 0;
    std::vector<Deferred> deferred;
};

bool tooLong(std::size_t rootLength, const std::string &relative)
{
    return rootLength + 1 + relative.size() + kCompanionPrefix >= PATH_MAX;
}

bool startsWith(const char *name, const char *prefix)
{
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

void noteUnreachable(Walk &walk, bool hidden, std::string what)
{
    if (!hidden)
        walk.scan.unreachable.push_back(std::move(what));
}

struct Entry {
    std::string name;
    unsigned char type;
};

// A folder's entries sorted by name, and the names its "._" companions are for (sorted).
struct Listing {
    std::vector<Entry> entries;
    std::vector<std::string> companions;
    bool complete = true; // false when the listing stopped on an error
};

Listing readListing(DIR *folder)
{
    Listing listing;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(folder);
        if (!entry) {
            listing.complete = errno == 0;
            break;
        }
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (startsWith(name, "._"))
            listing.companions.emplace_back(name + kCompanionPrefix);
        listing.entries.push_back({ name, entry->d_type });
    }
    std::sort(listing.entries.begin(), listing.entries.end(),
        [](const Entry &a, const Entry &b) { return a.name < b.name; });
    std::sort(listing.companions.begin(), listing.companions.end());
    return listing;
}

void walkFolder(int folder, const std::string &relative, bool hidden, int depth, Walk &walk);

// One entry of the folder `fd` at `relative`: a folder is walked (or deferred), a visible
// regular file is added with its companion's stamp.
void walkEntry(int fd, const std::string &relative, bool hidden, int depth, const Entry &entry,
    const std::vector<std::string> &companions, Walk &walk)
{
    const bool visible = entry.name[0] != '.';
    const std::string path = relative.empty() ? entry.name : relative + "/" + entry.name;
    if (visible && tooLong(walk.rootLength, path)) {
        noteUnreachable(walk, hidden, path);
        return; // and nothing below it: it would be longer still
    }
    struct stat info { };
    if (entry.type == DT_DIR || entry.type == DT_UNKNOWN || (visible && entry.type == DT_REG)) {
        if (::fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return;
    } else {
        return; // links, devices, and hidden files
    }
    if (S_ISDIR(info.st_mode) && depth + 1 == walk.deferDepth) {
        walk.deferred.push_back({ walk.scan.files.size(), path, hidden || !visible });
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        const int child
            = ::openat(fd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            noteUnreachable(walk, hidden, path + " (cannot be listed)");
            return;
        }
        walkFolder(child, path, hidden || !visible, depth + 1, walk);
        return;
    }
    if (!visible || !S_ISREG(info.st_mode))
        return;
    ScannedFile file { path, info, std::nullopt };
    if (std::binary_search(companions.begin(), companions.end(), entry.name)) {
        struct stat companion { };
        if (::fstatat(fd, ("._" + entry.name).c_str(), &companion, AT_SYMLINK_NOFOLLOW) == 0)
            file.companion = companion;
    }
    walk.scan.files.push_back(std::move(file));
}

// Walks one folder given as a descriptor (which it closes); `relative` is its path in the
// mirror ("" for the mirror itself). `hidden`: the folder or one above it is hidden, where
// what cannot be reached is passed over as the document's listing passes over it.
void walkFolder(int folder, const std::string &relative, bool hidden, int depth, Walk &walk)
{
    DIR *dir = ::fdopendir(folder);
    const auto unlistable
        = [&] { return (relative.empty() ? "." : relative) + " (cannot be listed)"; };
    if (!dir) {
        ::close(folder);
        noteUnreachable(walk, hidden, unlistable());
        return;
    }
    const Listing listing = readListing(dir);
    if (!listing.complete)
        noteUnreachable(walk, hidden, unlistable());
    if (depth == 0 && walk.deferDepth > 0) {
        // A mirror with one folder on top (a volume) is split one level further down.
        const auto folders = std::count_if(listing.entries.begin(), listing.entries.end(),
            [](const Entry &entry) { return entry.type == DT_DIR; });
        walk.deferDepth = folders >= 2 ? 1 : 2;
    }
    const int fd = ::dirfd(dir);
    for (const Entry &entry : listing.entries) {
        if (walk.scan.unreachable.size() >= walk.limit)
            break;
        walkEntry(fd, relative, hidden, depth, entry, listing.companions, walk);
    }
    ::closedir(dir);
}

} // namespace

bool fitsPathLimit(const std::filesystem::path &path)
{
    return fitsPathLimit(path.native().size(), path.filename().native().size());
}

bool fitsPathLimit(std::size_t pathBytes, std::size_t nameBytes)
{
    return pathBytes + kCompanionPrefix < PATH_MAX && nameBytes + kCompanionPrefix <= NAME_MAX;
}

std::vector<std::string> unreachableMirrorEntries(
    const std::filesystem::path &mirror, std::size_t limit)
{
    return scanMirror(mirror, limit).unreachable;
}

MirrorScan scanMirror(const std::filesystem::path &mirror, std::size_t limit)
{
    std::string root = mirror.string();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    Walk walk { root.size(), limit, {}, 1, {} };
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        walk.scan.unreachable.push_back(". (cannot be listed)");
        return std::move(walk.scan);
    }
    walkFolder(folder, "", false, 0, walk);
    if (walk.deferred.empty())
        return std::move(walk.scan);

    // The deferred folders, on a few threads: the walk is mostly waiting for the kernel.
    std::vector<Walk> parts(walk.deferred.size(), Walk { root.size(), limit, {}, 0, {} });
    std::atomic<std::size_t> next { 0 };
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < walk.deferred.size();) {
            const Deferred &task = walk.deferred[i];
            const int child = ::open((root + "/" + task.relative).c_str(),
                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                if (!task.hidden)
                    parts[i].scan.unreachable.push_back(task.relative + " (cannot be listed)");
                continue;
            }
            walkFolder(child, task.relative, task.hidden, 1, parts[i]);
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads && t < walk.deferred.size(); ++t)
        helpers.emplace_back(work);
    work();
    for (auto &helper : helpers)
        helper.join();

    MirrorScan scan;
    scan.unreachable = std::move(walk.scan.unreachable);
    std::size_t taken = 0;
    for (std::size_t i = 0; i < walk.deferred.size(); ++i) {
        auto &first = walk.scan.files;
        for (; taken < walk.deferred[i].position; ++taken)
            scan.files.push_back(std::move(first[taken]));
        for (auto &file : parts[i].scan.files)
            scan.files.push_back(std::move(file));
        for (auto &what : parts[i].scan.unreachable)
            scan.unreachable.push_back(std::move(what));
    }
    for (; taken < walk.scan.files.size(); ++taken)
        scan.files.push_back(std::move(walk.scan.files[taken]));
    if (scan.unreachable.size() > limit)
        scan.unreachable.resize(limit);
    return scan;
}

} // namespace quillane::document::save
