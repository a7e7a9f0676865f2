// SPDX-License-Identifier: Apache-2.0
#include "platform/FileOperations.h"
#include "platform/FileAttributes.h"
#include "platform/WholeIO.h"
#include "platform/xattr/AppleDouble.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "platform/xattr/NativeAttributes.h"
#include "platform/xattr/PackedAttributes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane::platform {

namespace fs = std::filesystem;
using detail::NativeStatus;

namespace {

// The member names of a folder, sorted, without "." and "..".
bool folderMembers(const fs::path &folder, std::vector<std::string> &names, int &code)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir) {
        code = errno;
        return false;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

bool copyFileContents(const fs::path &from, const fs::path &to, mode_t mode, int &code)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        code = errno;
        return false;
    }
    // Owner write stays on until the attributes are copied; the mode is set last.
    const int out = ::open(
        to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, (mode & 0777) | 0600);
    if (out < 0) {
        code = errno;
        ::close(in);
        return false;
    }
    bool ok = true;
    for (;;) {
        const ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0
            && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                || errno == EBADF)) {
            // Not between these two files: a plain copy of the rest.
            ok = copyToEnd(in, out);
        } else {
            ok = moved >= 0;
        }
        if (!ok)
            code = errno;
        if (moved <= 0)
            break;
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        code = errno;
    }
    return ok;
}

bool copyCompanionFile(const fs::path &from, const fs::path &to, int &code)
{
    const fs::path source = companionPath(from);
    const fs::path target = companionPath(to);
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // No companion: one left under the new name by something else must not dress the
        // copy in another file's fork.
        if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
            code = errno;
            return false;
        }
        return true;
    }
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
        code = errno;
        return false;
    }
    return copyFileContents(source, target, st.st_mode, code)
        && ::chmod(target.c_str(), st.st_mode & 07777) == 0;
}

// Native attributes, the companion, the creation date, then times and mode.
bool copyMetadata(const fs::path &from, const fs::path &to, const struct stat &st, Error *error)
{
    int code = 0;
    if (!copyCompanionFile(from, to, code)) {
        setError(error,
            detail::posixError(
                code, "The companion of " + detail::quoted(from) + " couldn\u2019t be copied."));
        return false;
    }
    bool hadCreationDate = false;
    for (const auto &full : detail::nativeList(from)) {
        if (!full.starts_with("user."))
            continue; // security and system attributes belong to the destination
        std::vector<std::uint8_t> value;
        if (detail::nativeGet(from, full, value).status != NativeStatus::Done)
            continue; // gone since listing
        const std::string name = full.substr(5);
        hadCreationDate |= name == kCreationDateAttribute;
        const auto pack = name == kPackedAttribute ? PackedAttributes::decode(value) : std::nullopt;
        if (pack)
            hadCreationDate |= pack->find(kCreationDateAttribute) != nullptr;
        // The companion came along whole (Finder info included), so a native copy is enough
        // where the destination takes it.
        if (!nativeAttributesDisabled()) {
            const auto result = detail::nativeSet(to, full, value);
            if (result.status == NativeStatus::Done)
                continue;
            if (result.status == NativeStatus::Failed) {
                setError(error,
                    detail::posixError(result.code,
                        "The attribute \u201C" + name + "\u201D couldn\u2019t be copied to "
                            + detail::quoted(to) + "."));
                return false;
            }
        }
        // Refused: through the layer, which keeps it in the companion instead; packed values
        // each under their own name.
        if (pack) {
            for (const auto &[packedName, packedValue] : pack->values()) {
                if (!setExtendedAttribute(to, packedName, packedValue, error))
                    return false;
            }
            continue;
        }
        if (name == kFinderInfoAttribute)
            value.resize(kFinderInfoSize, 0);
        if (!setExtendedAttribute(to, name, value, error))
            return false;
    }
    if (!hadCreationDate) {
        // Keep the source's creation date where it was only a birth time, which the copy
        // cannot inherit; natively only, so that a plain file gets no companion for it.
        if (const auto created = creationDate(from)) {
            std::vector<std::uint8_t> value(8);
            for (int i = 0; i < 8; ++i)
                value[i] = static_cast<std::uint8_t>(
                    static_cast<std::uint64_t>(*created) >> (56 - 8 * i));
            if (!getExtendedAttribute(to, kCreationDateAttribute) && !nativeAttributesDisabled())
                detail::nativeSet(to, detail::nativeName(kCreationDateAttribute), value);
        }
    }
    const std::array<struct timespec, 2> times { st.st_atim, st.st_mtim };
    if (::utimensat(AT_FDCWD, to.c_str(), times.data(), AT_SYMLINK_NOFOLLOW) != 0) {
        setError(error,
            detail::posixError(
                errno, "The dates of " + detail::quoted(to) + " couldn\u2019t be set."));
        return false;
    }
    if (!S_ISLNK(st.st_mode) && ::chmod(to.c_str(), st.st_mode & 07777) != 0) {
        setError(error,
            detail::posixError(
                errno, "The permissions of " + detail::quoted(to) + " couldn\u2019t be set."));
        return false;
    }
    return true;
}

bool copyTree(const fs::path &from, const fs::path &to, Error *error)
{
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        return detail::checkExists(from, error);
    const auto failed = [&](int code) {
        setError(
            error, detail::posixError(code, detail::quoted(from) + " couldn\u2019t be copied."));
        return false;
    };
    int code = 0;
    if (S_ISREG(st.st_mode)) {
        if (!copyFileContents(from, to, st.st_mode, code))
            return failed(code);
    } else if (S_ISLNK(st.st_mode)) {
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t length = ::readlink(from.c_str(), target.data(), target.size());
        if (length < 0)
            return failed(errno);
        target.resize(static_cast<std::size_t>(length));
        if (::symlink(target.c_str(), to.c_str()) != 0)
            return failed(errno);
    } else if (S_ISDIR(st.st_mode)) {
        if (::mkdir(to.c_str(), 0700) != 0)
            return failed(errno);
        std::vector<std::string> names;
        if (!folderMembers(from, names, code))
            return failed(code);
        for (const auto &name : names) {
            // A companion travels with the member it belongs to.
            if (isCompanionName(name)) {
                struct stat owner;
                if (::lstat((from / name.substr(2)).c_str(), &owner) == 0)
                    continue;
            }
            if (!copyTree(from / name, to / name, error))
                return false;
        }
    } else {
        return failed(ENOTSUP); // devices, pipes and sockets are no documents
    }
    return copyMetadata(from, to, st, error);
}

bool isInside(const fs::path &inner, const fs::path &outer)
{
    std::error_code ec;
    const auto a = fs::weakly_canonical(inner, ec);
    const auto b = fs::weakly_canonical(outer, ec);
    if (ec)
        return false;
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty())
            continue; // trailing separator
        if (ai == a.end() || *ai != *bi)
            return false;
    }
    return true;
}

Error alreadyExists(const fs::path &to, const char *verb)
{
    return detail::posixError(EEXIST,
        detail::quoted(to) + " couldn\u2019t be " + verb
            + " because an item with the same name already exists.");
}

// true, with the error, when something (a dangling link too) is already at the destination.
bool existsError(const fs::path &to, const char *verb, Error *error)
{
    struct stat st;
    if (::lstat(to.c_str(), &st) != 0)
        return false;
    setError(error, alreadyExists(to, verb));
    return true;
}

bool removeTree(const fs::path &path, int &code)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        code = errno;
        return code == ENOENT;
    }
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        if (!folderMembers(path, names, code))
            return false;
        for (const auto &name : names) {
            if (!removeTree(path / name, code))
                return false;
        }
        if (::rmdir(path.c_str()) != 0) {
            code = errno;
            return false;
        }
        return true;
    }
    if (::unlink(path.c_str()) != 0) {
        code = errno;
        return errno == ENOENT;
    }
    return true;
}

} // namespace

bool copyItem(const fs::path &from, const fs::path &to, Error *error)
{
    if (!detail::checkExists(from, error) || existsError(to, "copied", error))
        return false;
    struct stat st;
    if (::lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && isInside(to, from)) {
        setError(error,
            detail::posixError(
                EINVAL, detail::quoted(from) + " couldn\u2019t be copied into itself."));
        return false;
    }
    if (copyTree(from, to, error))
        return true;
    // Leave no half copy behind.
    int code = 0;
    removeTree(to, code);
    ::unlink(companionPath(to).c_str());
    return false;
}

bool moveItem(const fs::path &from, const fs::path &to, Error *error)
{
    if (!detail::checkExists(from, error) || existsError(to, "moved", error))
        return false;
    int code = 0;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        code = errno;
        if (code == EINVAL || code == ENOSYS) {
            // A file system without the no-replace flag (or a folder into itself, which the plain
            // call refuses again); existence was checked above.
            code = ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        }
        if (code == EXDEV) {
            if (!copyItem(from, to, error))
                return false;
            return removeItem(from, error);
        }
        if (code == EEXIST || code == ENOTEMPTY) {
            // Appeared since the check above.
            setError(error, alreadyExists(to, "moved"));
            return false;
        }
        if (code != 0) {
            setError(
                error, detail::posixError(code, detail::quoted(from) + " couldn\u2019t be moved."));
            return false;
        }
    }
    const fs::path oldCompanion = companionPath(from);
    const fs::path newCompanion = companionPath(to);
    struct stat st;
    if (::lstat(oldCompanion.c_str(), &st) == 0) {
        if (::rename(oldCompanion.c_str(), newCompanion.c_str()) != 0) {
            code = errno;
            if (code == EXDEV) {
                // The item moved within one file system, so its companion can only differ in
                // a mount below; copy it.
                int copyCode = 0;
                if (copyFileContents(oldCompanion, newCompanion, st.st_mode, copyCode))
                    code = ::unlink(oldCompanion.c_str()) == 0 ? 0 : errno;
            }
            if (code != 0) {
                ::rename(to.c_str(), from.c_str()); // put the item back with its companion
                setError(error,
                    detail::posixError(code,
                        "The companion of " + detail::quoted(from) + " couldn\u2019t be moved."));
                return false;
            }
        }
    } else if (::unlink(newCompanion.c_str()) != 0 && errno != ENOENT) {
        // A stale companion under the new name would lend the item another file's fork.
        setError(error,
            detail::posixError(
                errno, "An old companion of " + detail::quoted(to) + " couldn\u2019t be removed."));
        return false;
    }
    return true;
}

bool removeItem(const fs::path &path, Error *error)
{
    if (!detail::checkExists(path, error))
        return false;
    int code = 0;
    if (!removeTree(path, code)) {
        setError(
            error, detail::posixError(code, detail::quoted(path) + " couldn\u2019t be removed."));
        return false;
    }
    if (::unlink(companionPath(path).c_str()) != 0 && errno != ENOENT) {
        setError(error,
            detail::posixError(
                errno, "The companion of " + detail::quoted(path) + " couldn\u2019t be removed."));
        return false;
    }
    return true;
}

bool isEntryName(std::string_view fileName)
{
    return !fileName.empty() && fileName.front() != '.';
}

} // namespace quillane::platform
