// SPDX-License-Identifier: Apache-2.0
#include "platform/xattr/NativeAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace quillane::platform::detail {

namespace {

// Wraps the kernel's attribute calls and turns each failure's errno into a status, so a caller can
// tell a value that is not there from one that has to be kept elsewhere. The reading, writing and
// removing functions hand errno to classify straight after the failed call, before anything else
// can change it. They take full names, as nativeName builds them. The error helpers at the end are
// separate and work from a code or a path.
NativeResult classify(int code)
{
    switch (code) {
    case ENODATA:
        return { NativeStatus::Absent, code };
    case ENOTSUP:
    case EPERM: // user attributes on a symbolic link or special file
    case E2BIG: // bigger than the file system keeps per attribute
    case ENOSPC: // no room left in the file's attribute block
        return { NativeStatus::Refused, code };
    default:
        return { NativeStatus::Failed, code };
    }
}

} // namespace

std::string nativeName(std::string_view name)
{
    return "user." + std::string(name);
}

NativeSize nativeSize(const std::filesystem::path &path, const std::string &fullName)
{
    // A null buffer of size 0 asks for the length without copying the value. An empty attribute
    // gives Done with size 0, so absence shows in the status and not in the size.
    const ssize_t size = ::lgetxattr(path.c_str(), fullName.c_str(), nullptr, 0);
    if (size < 0) {
        const auto result = classify(errno);
        return { result.status, result.code, 0 };
    }
    return { NativeStatus::Done, 0, static_cast<std::size_t>(size) };
}

NativeResult nativeGet(const std::filesystem::path &path, const std::string &fullName,
    std::vector<std::uint8_t> &value)
{
    // The value may grow between the two calls; try again then.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::lgetxattr(path.c_str(), fullName.c_str(), nullptr, 0);
        if (size < 0)
            return classify(errno);
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::lgetxattr(path.c_str(), fullName.c_str(), value.data(), value.size());
        if (got >= 0) {
            // The value may also have shrunk since it was measured: with 40 bytes expected and 32
            // read, this drops the 8 left over.
            value.resize(static_cast<std::size_t>(got));
            return {};
        }
        // ERANGE means the value outgrew the buffer, so the loop measures again; other errors end
        // the call.
        if (errno != ERANGE)
            return classify(errno);
    }
    // Four rounds lost to a growing value count as a failure. The contents of value mean nothing
    // unless the status is Done.
    return { NativeStatus::Failed, ERANGE };
}

NativeResult nativeSet(const std::filesystem::path &path, const std::string &fullName,
    std::span<const std::uint8_t> value)
{
    // Flags of 0 create the attribute or replace its whole value, whichever applies.
    if (::lsetxattr(path.c_str(), fullName.c_str(), value.data(), value.size(), 0) == 0)
        return {};
    return classify(errno);
}

NativeResult nativeSetOn(
    int descriptor, const std::string &fullName, std::span<const std::uint8_t> value)
{
    if (::fsetxattr(descriptor, fullName.c_str(), value.data(), value.size(), 0) == 0)
        return {};
    return classify(errno);
}

// Removing an attribute that is not there gives Absent, not Done.
NativeResult nativeRemove(const std::filesystem::path &path, const std::string &fullName)
{
    if (::lremovexattr(path.c_str(), fullName.c_str()) == 0)
        return {};
    return classify(errno);
}

std::vector<std::string> nativeList(const std::filesystem::path &path)
{
    std::vector<std::string> names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
        // An error and a file without attributes both end in an empty list.
        if (size <= 0)
            return names;
        std::string buffer(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::llistxattr(path.c_str(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == ERANGE)
                continue;
            return names;
        }
        buffer.resize(static_cast<std::size_t>(got));
        // The kernel returns names that each end in a zero byte. For "user.a" and "user.b" the
        // buffer has 14 bytes: the first name ends at 6, the second starts at 7 and ends at 13,
        // and start then reaches 14.
        for (std::size_t start = 0; start < buffer.size();) {
            const std::size_t end = buffer.find('\0', start);
            const std::size_t stop = end == std::string::npos ? buffer.size() : end;
            if (stop > start)
                names.push_back(buffer.substr(start, stop - start));
            start = stop + 1;
        }
        return names;
    }
    return names;
}

Error posixError(int code, const std::string &description)
{
    Error error;
    error.domain = kPOSIXErrorDomain;
    error.code = code;
    error.description = description;
    error.failureReason = std::strerror(code);
    return error;
}

std::string quoted(const std::filesystem::path &path)
{
    // A path with a trailing slash has an empty last component, so "/a/b/" takes "b" from its
    // parent path. The root still gives empty quotes.
    std::filesystem::path name = path.filename();
    if (name.empty())
        name = path.parent_path().filename();
    return "\u201C" + name.string() + "\u201D";
}

bool checkExists(const std::filesystem::path &path, Error *error)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0)
        return true;
    // Saved first, because building the message below could change errno. ENOTDIR counts as
    // missing too: something earlier in the path is not a directory.
    const int code = errno;
    if (code == ENOENT || code == ENOTDIR)
        setError(error, posixError(code, "The file " + quoted(path) + " doesn\u2019t exist."));
    else
        setError(error, posixError(code, "The file " + quoted(path) + " couldn\u2019t be read."));
    return false;
}

} // namespace quillane::platform::detail
