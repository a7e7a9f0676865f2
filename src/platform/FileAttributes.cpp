// SPDX-License-Identifier: Apache-2.0
#include "platform/FileAttributes.h"
#include "platform/xattr/AppleDouble.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "platform/xattr/NativeAttributes.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace quillane::platform {

namespace {

// Reads four bytes, highest first: 54 45 58 54 gives 0x54455854. Nothing here checks the range, so
// the caller must make sure that at + 4 does not pass the end; fileAttributes asks for 8 bytes
// before it reads at 0 and 4.
std::uint32_t readBE32(const std::vector<std::uint8_t> &bytes, std::size_t at)
{
    // Each byte is widened to unsigned first, since a bare uint8_t would be promoted to a signed
    // int and a byte of 0x80 or more would reach its sign bit.
    return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16)
        | (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
}

// The inverse of readBE32. It overwrites bytes that must already exist and never grows the vector,
// so callers size it first.
void storeBE32(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The kept creation date: 8 bytes, big-endian.
std::vector<std::uint8_t> creationDateValue(std::int64_t date)
{
    std::vector<std::uint8_t> value(8);
    // Going through the unsigned type keeps the bit pattern of dates before 1970: -1 is stored as
    // eight bytes of 0xFF, and keptCreationDate turns them back into -1.
    const auto raw = static_cast<std::uint64_t>(date);
    for (int i = 0; i < 8; ++i)
        value[i] = static_cast<std::uint8_t>(raw >> (56 - 8 * i));
    return value;
}

// A value of any length other than 8 counts as no date at all, so that creationDateOf moves on to
// its next source instead of using a partial number.
std::optional<std::int64_t> keptCreationDate(const std::filesystem::path &path)
{
    const auto value = getExtendedAttribute(path, kCreationDateAttribute);
    if (!value || value->size() != 8)
        return std::nullopt;
    std::uint64_t raw = 0;
    for (const std::uint8_t byte : *value)
        raw = (raw << 8) | byte;
    return static_cast<std::int64_t>(raw);
}

// Tries the sources in turn and reports no error, because the modification time passed in is
// always there as the last answer. Presence decides, not the value: a kept date of 0 is returned
// as 0.
std::int64_t creationDateOf(const std::filesystem::path &path, std::int64_t modification)
{
    if (const auto kept = keptCreationDate(path))
        return *kept;
    if (const auto companion = readCompanion(path)) {
        if (const auto date = companion->creationDate())
            return *date;
    }
    struct statx stx;
    // The call can succeed on a file system that records no birth time; only the returned mask
    // tells whether stx_btime was filled in.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &stx) == 0
        && (stx.stx_mask & STATX_BTIME))
        return stx.stx_btime.tv_sec;
    return modification;
}

// Uses lstat, so a dangling link still counts as present. On failure checkExists is called for the
// error, and the result is false whatever it returns.
bool lstatOrError(const std::filesystem::path &path, struct stat &st, Error *error)
{
    if (::lstat(path.c_str(), &st) == 0)
        return true;
    detail::checkExists(path, error);
    return false;
}

// The link itself where path is one; through descriptor when that is one (the file at path,
// open).
bool setModificationDate(
    const std::filesystem::path &path, std::int64_t date, Error *error, int descriptor = -1)
{
    // The first entry is the access time, which UTIME_OMIT leaves untouched; the second is the
    // modification time, in whole seconds.
    const std::array<struct timespec, 2> times { { { 0, UTIME_OMIT },
        { static_cast<time_t>(date), 0 } } };
    if (descriptor >= 0
            ? ::futimens(descriptor, times.data()) == 0
            : ::utimensat(AT_FDCWD, path.c_str(), times.data(), AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    setError(error,
        detail::posixError(
            errno, "The modification date of " + detail::quoted(path) + " couldn\u2019t be set."));
    return false;
}

bool setPermissions(
    const std::filesystem::path &path, std::uint32_t permissions, Error *error, int descriptor = -1)
{
    // Drops the file type bits, so that a full st_mode such as 0100644 becomes 0644.
    const mode_t mode = permissions & 07777;
    if ((descriptor >= 0 ? ::fchmod(descriptor, mode) : ::chmod(path.c_str(), mode)) == 0)
        return true;
    setError(error,
        detail::posixError(
            errno, "The permissions of " + detail::quoted(path) + " couldn\u2019t be set."));
    return false;
}

} // namespace

// Gives nullopt only when lstat fails. Missing or short Finder info is no error and leaves both
// codes at 0.
std::optional<FileAttributes> fileAttributes(const std::filesystem::path &path, Error *error)
{
    struct stat st;
    if (!lstatOrError(path, st, error))
        return std::nullopt;
    FileAttributes attributes;
    if (const auto info = getExtendedAttribute(path, kFinderInfoAttribute);
        info && info->size() >= 8) {
        attributes.hfsTypeCode = readBE32(*info, 0);
        attributes.hfsCreatorCode = readBE32(*info, 4);
    }
    attributes.modificationDate = st.st_mtim.tv_sec;
    attributes.creationDate = creationDateOf(path, st.st_mtim.tv_sec);
    attributes.permissions = st.st_mode & 07777;
    attributes.size = static_cast<std::uint64_t>(st.st_size);
    attributes.isDirectory = S_ISDIR(st.st_mode);
    return attributes;
}

// The steps run one after another and stop at the first failure; what was already written stays,
// so a false result can mean a partly updated file.
bool setFileAttributes(
    const std::filesystem::path &path, const FileAttributes &attributes, Error *error)
{
    struct stat st;
    if (!lstatOrError(path, st, error))
        return false;

    auto info = getExtendedAttribute(path, kFinderInfoAttribute);
    // Existing Finder info is enough to enter, even with both codes 0, since that is how codes
    // already on the file are cleared.
    if (info || attributes.hfsTypeCode != 0 || attributes.hfsCreatorCode != 0) {
        std::vector<std::uint8_t> next = info.value_or(std::vector<std::uint8_t>());
        // Short info is padded with zeros, which also gives storeBE32 its 8 bytes; longer info
        // keeps its length.
        if (next.size() < kFinderInfoSize)
            next.resize(kFinderInfoSize, 0);
        storeBE32(next, 0, attributes.hfsTypeCode);
        storeBE32(next, 4, attributes.hfsCreatorCode);
        // An absent info compares unequal to any vector, so new info is written, while unchanged
        // info costs no write.
        if (next != info && !setExtendedAttribute(path, kFinderInfoAttribute, next, error))
            return false;
    }
    if (attributes.creationDate != 0 && !setCreationDate(path, attributes.creationDate, error))
        return false;
    if (attributes.modificationDate != 0
        && !setModificationDate(path, attributes.modificationDate, error))
        return false;
    // Last, so that a read-only mode does not stop the attribute writes above. A link has no
    // mode of its own on Linux.
    return attributes.permissions == 0 || S_ISLNK(st.st_mode)
        || setPermissions(path, attributes.permissions, error);
}

bool setAttributesOfNewFile(
    const std::filesystem::path &path, const FileAttributes &attributes, Error *error)
{
    return setAttributesOfNewFile(path, attributes, {}, error);
}

bool setAttributesOfNewFile(const std::filesystem::path &path, const FileAttributes &attributes,
    std::span<const NamedAttributeValue> more, Error *error)
{
    // A descriptor of -1 stands for none; the dates and permissions are then set by path.
    return setAttributesOfNewFile(-1, path, attributes, more, error);
}

bool setAttributesOfNewFile(int descriptor, const std::filesystem::path &path,
    const FileAttributes &attributes, std::span<const NamedAttributeValue> more, Error *error)
{
    std::vector<NamedAttributeValue> values;
    // Two extra places, for the Finder info and the creation date.
    values.reserve(more.size() + 2);
    std::vector<std::uint8_t> info(kFinderInfoSize, 0);
    // Nothing is read back from the file as setFileAttributes does: the Finder info starts as
    // zeros and only its first 8 bytes are filled.
    if (attributes.hfsTypeCode != 0 || attributes.hfsCreatorCode != 0) {
        storeBE32(info, 0, attributes.hfsTypeCode);
        storeBE32(info, 4, attributes.hfsCreatorCode);
        values.push_back({ kFinderInfoAttribute, info });
    }
    const auto created = creationDateValue(attributes.creationDate);
    values.push_back({ kCreationDateAttribute, created });
    values.insert(values.end(), more.begin(), more.end());
    // The attributes go first and the mode last, so a read-only mode is not yet in force while
    // they are written.
    if (!setExtendedAttributesOfNewFile(descriptor, path, values, error))
        return false;
    if (!setModificationDate(path, attributes.modificationDate, error, descriptor))
        return false;
    return attributes.permissions == 0
        || setPermissions(path, attributes.permissions, error, descriptor);
}

// The one lstat serves both as the existence check and as the source of the fallback date.
std::optional<std::int64_t> creationDate(const std::filesystem::path &path, Error *error)
{
    struct stat st;
    if (!lstatOrError(path, st, error))
        return std::nullopt;
    return creationDateOf(path, st.st_mtim.tv_sec);
}

// Stores the date as given, 0 included; the rule that 0 means leave alone is applied by
// setFileAttributes before it calls this.
bool setCreationDate(const std::filesystem::path &path, std::int64_t date, Error *error)
{
    return setExtendedAttribute(path, kCreationDateAttribute, creationDateValue(date), error);
}

} // namespace quillane::platform
