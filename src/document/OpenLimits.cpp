// SPDX-License-Identifier: Apache-2.0
#include "document/OpenLimits.h"

#include <sys/statvfs.h>

#include <cstdio>

namespace quillane::document {

namespace {

// Room kept free beyond the forks: companions, attributes, folder entries, and the rest of the
// system, which should not be left with a full disk because an archive was opened.
constexpr std::uint64_t kMarginBytes = 16u << 20;

std::string quoted(const std::filesystem::path &archive)
{
    return "\u201C" + archive.filename().string() + "\u201D";
}

} // namespace

// Adds up the sizes the record headers declare, so nothing has to be expanded first. The total is
// 64-bit because many records together can pass 4 GB; an empty list gives 0.
std::uint64_t expandedSizeOf(const std::vector<core::PackrillArchiveItem> &items)
{
    std::uint64_t total = 0;
    for (const auto &item : items) {
        // A disk record counts its image instead of a data fork, the same choice writeMirrorFile
        // makes when it expands the record.
        total += item.isDisk ? item.diskUncompressedSize : item.dataForkUncompressedSize;
        total += item.resourceForkUncompressedSize;
    }
    return total;
}

// No value means the open may go on, either because the space suffices or because it could not be
// determined.
std::optional<Error> roomForMirror(
    const std::filesystem::path &archive, const std::filesystem::path &mirror, std::uint64_t needed)
{
    struct statvfs info { };
    if (::statvfs(mirror.c_str(), &info) != 0)
        return std::nullopt; // not known: the writes themselves will tell
    // f_bavail counts blocks an unprivileged process may use, in units of f_frsize; widening
    // before multiplying keeps the product 64-bit.
    const std::uint64_t available = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    // With 10,000,000 bytes needed, 26,777,216 must be available; exactly that many is enough.
    if (needed + kMarginBytes <= available)
        return std::nullopt;
    return Error { kCocoaErrorDomain, 640,
        "The archive " + quoted(archive)
            + " couldn\u2019t be opened because there isn\u2019t "
              "enough space.",
        "Its files need " + byteCountText(needed) + " in the work folder "
            + mirror.parent_path().string() + ", where " + byteCountText(available) + " are free",
        "Free some space there, or set TMPDIR to a folder on a disk with more room.", { "OK" } };
}

Error outOfMemoryOpening(const std::filesystem::path &archive)
{
    return { kCocoaErrorDomain, kFileWriteUnknownError,
        "The archive " + quoted(archive)
            + " couldn\u2019t be opened because there isn\u2019t "
              "enough memory.",
        "A record is larger than the memory Quillane may use",
        "Close other programs, or "
        "raise the memory limit.",
        { "OK" } };
}

std::string byteCountText(std::uint64_t bytes)
{
    const char *units[] = { "bytes", "KB", "MB", "GB", "TB" };
    double value = static_cast<double>(bytes);
    int unit = 0;
    // Steps are decimal: 1,500,000 is divided twice and gives "1.5 MB", while 999 stays "999
    // bytes". The bound on unit keeps larger values in TB, within the array.
    while (value >= 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

} // namespace quillane::document
