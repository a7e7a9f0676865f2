// SPDX-License-Identifier: Apache-2.0
#include "document/save/MirrorReach.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace quillane::document::save {

namespace {

constexpr std::size_t kCompanionPrefix = 2; // "._"

struct Walk {
    std::size_t rootLength;
    std::size_t limit;
    std::vector<std::string> found;
};

bool tooLong(std::size_t rootLength, const std::string &relative)
{
    return rootLength + 1 + relative.size() + kCompanionPrefix >= PATH_MAX;
}

// Walks one folder given as a descriptor (which it closes); `relative` is its path in the
// mirror ("" for the mirror itself).
void walkFolder(int folder, const std::string &relative, Walk &walk)
{
    DIR *listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        walk.found.push_back((relative.empty() ? "." : relative) + " (cannot be listed)");
        return;
    }
    while (walk.found.size() < walk.limit) {
        errno = 0;
        const dirent *entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0)
                walk.found.push_back((relative.empty() ? "." : relative) + " (cannot be listed)");
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.')
            continue; // ".", "..", companions and the mirror's own files
        const std::string path = relative.empty() ? name : relative + "/" + name;
        if (tooLong(walk.rootLength, path)) {
            walk.found.push_back(path);
            continue; // and nothing below it: it would be longer still
        }
        struct stat info { };
        if (::fstatat(::dirfd(listing), name, &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISDIR(info.st_mode))
            continue;
        const int child
            = ::openat(::dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            walk.found.push_back(path + " (cannot be listed)");
            continue;
        }
        walkFolder(child, path, walk);
    }
    ::closedir(listing);
}

} // namespace

bool fitsPathLimit(const std::filesystem::path &path)
{
    const std::string text = path.string();
    const std::size_t name = path.filename().string().size();
    return text.size() + kCompanionPrefix < PATH_MAX && name + kCompanionPrefix <= NAME_MAX;
}

std::vector<std::string> unreachableMirrorEntries(
    const std::filesystem::path &mirror, std::size_t limit)
{
    std::string root = mirror.string();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    Walk walk { root.size(), limit, {} };
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        walk.found.push_back(". (cannot be listed)");
        return walk.found;
    }
    walkFolder(folder, "", walk);
    return walk.found;
}

} // namespace quillane::document::save
