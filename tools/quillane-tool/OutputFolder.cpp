// SPDX-License-Identifier: Apache-2.0
#include "OutputFolder.h"

#include "platform/WholeIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillane::tool {

namespace fs = std::filesystem;

namespace {

// A "/" could start an absolute path or add levels, and a zero byte would cut the path short at
// c_str(). Names such as "..." are ordinary and pass.
bool safeComponent(const std::string &component)
{
    return !component.empty() && component != "." && component != ".."
        && component.find('/') == std::string::npos && component.find('\0') == std::string::npos;
}

// O_EXCL makes the call fail when the name exists in any form, a dangling link included. The
// caller owns the returned descriptor; on -1 the reason is in problem.
int createNew(const fs::path &file, std::string &problem)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        problem = file.string() + ": cannot be created (" + std::strerror(errno) + ")";
    return fd;
}

// Takes over the descriptor and closes it on both outcomes, so callers must not close it again.
// The date is set first because futimens needs the file open.
bool finish(int fd, const fs::path &file, std::int64_t modificationDate, std::string &problem)
{
    if (modificationDate != 0) {
        // UTIME_OMIT leaves the access time alone; the modification time is set in whole seconds.
        const struct timespec times[2]
            = { { 0, UTIME_OMIT }, { static_cast<time_t>(modificationDate), 0 } };
        ::futimens(fd, times);
    }
    // Some file systems report a failed write only at close, so its result decides success.
    if (::close(fd) != 0) {
        problem = file.string() + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

} // namespace

OutputFolder::OutputFolder(fs::path root)
    : root_(std::move(root))
{
}

// An empty list also gives an empty path, not the root, so callers must test for empty before
// using the result.
fs::path OutputFolder::join(const std::vector<std::string> &components) const
{
    if (components.empty())
        return {};
    fs::path path = root_;
    for (const std::string &component : components) {
        if (!safeComponent(component))
            return {};
        // Appending an absolute path would replace everything before it; the check above rules
        // that out.
        path /= component;
    }
    return path;
}

bool OutputFolder::makeParents(const fs::path &file, std::string &problem) const
{
    // The comparison is purely textual, so file should come from join. With root "out",
    // "out/A/B/F" gives "A/B", and out/A is handled before out/A/B. A file directly in the root
    // gives ".", which is skipped.
    const fs::path relative = file.parent_path().lexically_relative(root_);
    fs::path at = root_;
    for (const fs::path &component : relative) {
        if (component == ".")
            continue;
        at /= component;
        struct stat info { };
        // lstat, not stat, so that a link to a folder is seen as a link and refused.
        if (::lstat(at.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                continue;
            problem = at.string()
                + (S_ISLNK(info.st_mode) ? " is a symbolic link; nothing is written through links"
                                         : " is in the way of a folder of that name");
            return false;
        }
        // Any lstat failure leads here, and mkdir's own error then gives the reason.
        if (::mkdir(at.c_str(), 0777) != 0 && errno != EEXIST) {
            problem = at.string() + ": the folder cannot be made (" + std::strerror(errno) + ")";
            return false;
        }
    }
    return true;
}

bool OutputFolder::writeBytes(const fs::path &file, std::span<const std::uint8_t> bytes,
    std::int64_t modificationDate, std::string &problem)
{
    const int fd = createNew(file, problem);
    if (fd < 0)
        return false;
    if (!platform::writeAll(fd, bytes)) {
        // The message is built before close, which may change errno.
        problem = file.string() + ": cannot be written (" + std::strerror(errno) + ")";
        ::close(fd);
        return false;
    }
    return finish(fd, file, modificationDate, problem);
}

bool OutputFolder::copyContents(const fs::path &source, const fs::path &file,
    std::int64_t modificationDate, std::string &problem)
{
    // The source is opened first, so an unreadable one leaves no new file behind.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        problem = source.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    const int fd = createNew(file, problem);
    if (fd < 0) {
        ::close(in);
        return false;
    }
    bool readFailed = false;
    // readFailed tells which side stopped the copy, so that the message names the right file.
    if (!platform::copyToEnd(in, fd, &readFailed)) {
        problem = (readFailed ? source.string() + ": cannot be read ("
                              : file.string() + ": cannot be written (")
            + std::strerror(errno) + ")";
        ::close(in);
        ::close(fd);
        return false;
    }
    ::close(in);
    return finish(fd, file, modificationDate, problem);
}

} // namespace quillane::tool
