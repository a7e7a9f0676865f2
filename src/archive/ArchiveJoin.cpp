// SPDX-License-Identifier: Apache-2.0
#include "archive/ArchiveJoin.h"

#include "platform/WholeIO.h"
#include "reader/Crc16.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

namespace quillane::archive {

namespace {

// The master header: "NuFile" (6), its CRC (2) of the 40 bytes after it, the record count (4),
// the creation and modification dates (8 each), the version (2), 8 reserved bytes, the
// archive's length (4) and 6 reserved bytes.
constexpr std::size_t kMasterSize = 48;
constexpr std::array<std::uint8_t, 6> kNuFileId = { 0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5 };
// The CRC covers everything from kCountAt to the end of the header, so a change to the count, a
// date or the length has to be followed by setMasterCrc.
constexpr std::size_t kCrcAt = 6, kCountAt = 8, kCreatedAt = 12, kModifiedAt = 20, kLengthAt = 38;

// Low byte first. Each byte is widened before its shift, so a top byte of 0x80 or more does not
// run into the sign bit of an int.
std::uint32_t readFour(const std::uint8_t *bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

void writeFour(std::uint8_t *bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = std::uint8_t(value >> (8 * i));
}

// Owns one file descriptor and closes it on every return path. A negative value stands for a
// failed open and is never passed to close by the destructor. Copying is deleted because two
// owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    // Closes early so that the caller sees the result, since a write error may only surface at
    // close. fd_ is cleared first, which keeps the destructor from closing a number that may by
    // then belong to another file.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Copies length bytes from `in` at offset to the end of `out`: in the kernel where it can,
// else through a buffer.
bool copyRange(int in, off_t offset, int out, std::uint64_t length)
{
    // The kernel copy advances this offset and, given a null output offset, the output's own file
    // position. The buffered copy can therefore take over after a partial kernel copy without a
    // gap or a repeat.
    loff_t from = offset;
    while (length > 0) {
        const ssize_t n = ::copy_file_range(in, &from, out, nullptr, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // not between these files (or an error, which the plain copy meets again)
        length -= std::uint64_t(n);
    }
    // At most 1 MiB. When the kernel copied everything, length is 0, the buffer is empty and the
    // loop below does not run.
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(length, 1 << 20));
    while (length > 0) {
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(length, buffer.size()));
        const std::span<std::uint8_t> piece(buffer.data(), chunk);
        if (!platform::preadAll(in, piece, off_t(from)) || !platform::writeAll(out, piece))
            return false;
        from += off_t(chunk);
        length -= chunk;
    }
    return true;
}

// The master header of the plain archive open at fd, when the file is one of `records`
// records and exactly its stated length.
std::optional<std::array<std::uint8_t, kMasterSize>> masterHeader(
    int fd, std::optional<std::uint32_t> records, std::uint64_t *length)
{
    std::array<std::uint8_t, kMasterSize> header {};
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !platform::preadAll(fd, header, 0)
        || !std::equal(kNuFileId.begin(), kNuFileId.end(), header.begin()))
        return std::nullopt;
    // The CRC is checked before the count and length are read, so damaged fields are not compared.
    const std::uint16_t crc = reader::crc16({ header.data() + kCountAt, kMasterSize - kCountAt });
    if ((header[kCrcAt] | header[kCrcAt + 1] << 8) != crc)
        return std::nullopt;
    *length = std::uint64_t(info.st_size);
    // Without a record count only the identifier and CRC are checked. With one, the stated length
    // must also equal the file size, so a file cut short or with bytes after its end is refused.
    if (records
        && (readFour(header.data() + kCountAt) != *records
            || readFour(header.data() + kLengthAt) != *length))
        return std::nullopt;
    return header;
}

void setMasterCrc(std::array<std::uint8_t, kMasterSize> &header)
{
    const std::uint16_t crc = reader::crc16({ header.data() + kCountAt, kMasterSize - kCountAt });
    header[kCrcAt] = std::uint8_t(crc);
    header[kCrcAt + 1] = std::uint8_t(crc >> 8);
}

// Whether the file at fd holds `expected` at offset.
bool holds(int fd, std::span<const std::uint8_t> expected, off_t offset)
{
    std::vector<std::uint8_t> bytes(expected.size());
    return platform::preadAll(fd, bytes, offset)
        && std::equal(bytes.begin(), bytes.end(), expected.begin());
}

} // namespace

std::optional<std::array<std::uint8_t, 8>> plainArchiveCreationDate(
    const std::filesystem::path &path)
{
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::uint64_t length = 0;
    // Any record count will do here, as only the date is wanted; the length is filled in but not
    // used.
    const auto header
        = fd.get() >= 0 ? masterHeader(fd.get(), std::nullopt, &length) : std::nullopt;
    if (!header)
        return std::nullopt;
    std::array<std::uint8_t, 8> date {};
    std::copy_n(header->begin() + kCreatedAt, date.size(), date.begin());
    return date;
}

bool joinArchiveParts(const std::vector<ArchivePart> &parts, const std::filesystem::path &out,
    const std::optional<std::array<std::uint8_t, 8>> &creationDate, std::string *why)
{
    // This empties an existing file before the parts are opened, so out must not be one of them.
    Descriptor output(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (output.get() < 0) {
        *why = std::strerror(errno);
        return false;
    }
    std::array<std::uint8_t, kMasterSize> joined {};
    std::uint64_t total = kMasterSize;
    std::uint64_t records = 0;
    // The header first as a placeholder, rewritten once the length is known.
    if (!platform::writeAll(output.get(), joined)) {
        *why = std::strerror(errno);
        return false;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Descriptor in(::open(parts[i].path.c_str(), O_RDONLY | O_CLOEXEC));
        std::uint64_t length = 0;
        const auto header
            = in.get() >= 0 ? masterHeader(in.get(), parts[i].records, &length) : std::nullopt;
        if (!header) {
            *why = "a part of the new archive was not written whole";
            return false;
        }
        // The first part supplies the whole header; the count, length, CRC and perhaps the
        // creation date are replaced below, and the rest stays as that part has it.
        if (i == 0)
            joined = *header;
        if (!copyRange(in.get(), off_t(kMasterSize), output.get(), length - kMasterSize)) {
            *why = std::strerror(errno);
            return false;
        }
        // Each part adds its records without its own header: parts of 148 and 248 bytes make 48 +
        // 100 + 200 = 348.
        total += length - kMasterSize;
        records += parts[i].records;
    }
    // The header holds both numbers in 32 bits. The sums are kept in 64 bits so that they can be
    // compared with that limit before being narrowed.
    if (parts.empty() || total > UINT32_MAX || records > UINT32_MAX) {
        *why = parts.empty() ? "there was nothing to join" : "the archive would be too large";
        return false;
    }
    writeFour(joined.data() + kCountAt, std::uint32_t(records));
    writeFour(joined.data() + kLengthAt, std::uint32_t(total));
    if (creationDate)
        std::copy(creationDate->begin(), creationDate->end(), joined.begin() + kCreatedAt);
    // Comes after the last field change, because the CRC covers the count, dates and length.
    setMasterCrc(joined);
    if (!platform::pwriteAll(output.get(), joined, 0) || !output.close()) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

bool isPlainArchiveOf(const std::filesystem::path &path, std::uint32_t records)
{
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::uint64_t length = 0;
    return fd.get() >= 0 && masterHeader(fd.get(), records, &length).has_value();
}

bool appendArchivePart(const std::filesystem::path &archive, std::uint32_t records,
    const ArchivePart &part, std::string *why)
{
    Descriptor in(::open(part.path.c_str(), O_RDONLY | O_CLOEXEC));
    // Opened for reading too: the header is checked before the append, and everything is read back
    // after it.
    Descriptor out(::open(archive.c_str(), O_RDWR | O_CLOEXEC));
    std::uint64_t partLength = 0, length = 0;
    const auto partHeader
        = in.get() >= 0 ? masterHeader(in.get(), part.records, &partLength) : std::nullopt;
    auto header = out.get() >= 0 ? masterHeader(out.get(), records, &length) : std::nullopt;
    if (!partHeader || !header) {
        *why = !partHeader ? "the new records were not written whole"
                           : "the archive is not the one the save started from";
        return false;
    }
    const std::uint64_t added = partLength - kMasterSize;
    // Checked before anything is written, so an archive that would outgrow its 32-bit fields is
    // left untouched.
    if (length + added > UINT32_MAX || std::uint64_t(records) + part.records > UINT32_MAX) {
        *why = "the archive would be too large";
        return false;
    }
    // copyRange writes at the file position, which is still 0 after the header check; without the
    // seek the new records would overwrite the start of the archive.
    if (::lseek(out.get(), off_t(length), SEEK_SET) < 0
        || !copyRange(in.get(), off_t(kMasterSize), out.get(), added)) {
        *why = std::strerror(errno);
        return false;
    }
    // The header is rewritten only after the records are in place, so until then it still
    // describes the old contents.
    writeFour(header->data() + kCountAt, records + part.records);
    writeFour(header->data() + kLengthAt, std::uint32_t(length + added));
    // The modification date comes from the part, while the creation date and the other fields stay
    // the archive's own.
    std::copy_n(partHeader->begin() + kModifiedAt, 8, header->begin() + kModifiedAt);
    setMasterCrc(*header);
    if (!platform::pwriteAll(out.get(), *header, 0)) {
        *why = std::strerror(errno);
        return false;
    }
    // Read back: the master header as meant, and the records as the part holds them.
    std::vector<std::uint8_t> appended(added);
    // The part's records are loaded whole and compared with a second buffer of the same size, so
    // this check needs about twice the added length in memory.
    if (!holds(out.get(), *header, 0) || !platform::preadAll(in.get(), appended, kMasterSize)
        || !holds(out.get(), appended, off_t(length))) {
        *why = "the new records read back differently from what was written";
        return false;
    }
    if (!out.close()) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace quillane::archive
