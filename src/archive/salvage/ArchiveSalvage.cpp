// SPDX-License-Identifier: Apache-2.0
#include "archive/salvage/ArchiveSalvage.h"

#include "archive/NUError.h"
#include "archive/NufxHandles.h"
#include "core/convert/MacRoman.h"
#include "platform/WholeIO.h"
#include "reader/FileWindow.h"
#include "reader/RecordScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace quillane::archive::salvage {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::uint8_t, 6> kMasterID { 0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5 };
constexpr std::uint16_t kMasterVersion = 2;

// How long a piece of a file one read or write moves at most: copies of any size go through
// this much memory.
constexpr std::uint64_t kCopyPiece = 64 * 1024;

void put16(std::vector<std::uint8_t> &out, std::size_t at, std::uint16_t value)
{
    out[at] = std::uint8_t(value);
    out[at + 1] = std::uint8_t(value >> 8);
}

void put32(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value)
{
    put16(out, at, std::uint16_t(value));
    put16(out, at + 2, std::uint16_t(value >> 16));
}

// A fresh master header for count records making an archive of totalLength bytes, with the
// dates of the damaged archive's own master header when that is intact.
std::vector<std::uint8_t> masterHeader(
    const reader::RecordScan &scan, std::uint32_t count, std::uint64_t totalLength)
{
    std::vector<std::uint8_t> header(reader::kNufxMasterHeaderSize, 0);
    std::copy(kMasterID.begin(), kMasterID.end(), header.begin());
    for (const auto &master : scan.masterHeaders) {
        if (master.crcHolds) {
            std::copy(master.bytes.begin() + 12, master.bytes.begin() + 28, header.begin() + 12);
            break;
        }
    }
    put32(header, 8, count);
    put16(header, 28, kMasterVersion);
    put32(header, 38, std::uint32_t(std::min<std::uint64_t>(totalLength, 0xFFFFFFFFu)));
    put16(header, 6, reader::nufxCrc16(std::span<const std::uint8_t>(header).subspan(8)));
    return header;
}

// What one record of a re-framed copy is made of: its bytes in the damaged file, then zeros
// for a comment's or filename's room the file cut off (its forks are whole, see forksAreWhole).
// A record cut off inside one fork is framed with a header of its own that keeps only the
// threads before the cut (header, then the bytes of those threads).
struct Framing {
    std::uint64_t offset = 0;
    std::uint64_t available = 0;
    std::uint64_t padding = 0;
    std::vector<std::uint8_t> header; // written first when not empty
    std::uint64_t length() const { return header.size() + available + padding; }
};

Framing framingOf(const reader::ScannedRecord &record)
{
    return { record.offset, record.available, record.length - record.available, {} };
}

bool writeZeros(int fd, std::uint64_t count)
{
    const std::vector<std::uint8_t> zeros(std::size_t(std::min(count, kCopyPiece)), 0);
    for (std::uint64_t left = count; left > 0;) {
        const std::uint64_t piece = std::min(left, kCopyPiece);
        if (!platform::writeAll(fd, std::span<const std::uint8_t>(zeros).first(std::size_t(piece))))
            return false;
        left -= piece;
    }
    return true;
}

// [offset, offset + length) of the file into fd, a piece at a time.
bool copyBytes(int fd, const reader::ByteView &file, std::uint64_t offset, std::uint64_t length)
{
    for (std::uint64_t done = 0; done < length;) {
        const std::uint64_t piece = std::min(length - done, kCopyPiece);
        const auto bytes = file.bytes(offset + done, piece);
        if (!bytes || !platform::writeAll(fd, *bytes))
            return false;
        done += piece;
    }
    return true;
}

// The master header and the given records' bytes into fd, from its start.
bool writeArchive(int fd, const reader::RecordScan &scan, const reader::ByteView &file,
    const std::vector<Framing> &records)
{
    std::uint64_t total = reader::kNufxMasterHeaderSize;
    for (const Framing &record : records)
        total += record.length();
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    if (!platform::writeAll(fd, masterHeader(scan, std::uint32_t(records.size()), total)))
        return false;
    for (const Framing &record : records) {
        if (!platform::writeAll(fd, record.header)
            || !copyBytes(fd, file, record.offset, record.available)
            || !writeZeros(fd, record.padding))
            return false;
    }
    return true;
}

// Whether every thread that is cut off is a comment or filename thread: the forks are whole,
// and the record can be read with the missing room left empty.
bool forksAreWhole(const reader::ScannedRecord &record)
{
    // Rooms of a few kilobytes are what comments and names get; a cut-off room larger than
    // that is no comment to keep, and would cost as many bytes of padding.
    constexpr std::uint64_t kLargestMissingRoom = 64 * 1024;
    if (record.length - record.available > kLargestMissingRoom)
        return false;
    const std::uint64_t end = record.offset + record.available;
    for (const auto &thread : record.threads) {
        const bool text = thread.threadClass == kNuThreadClassMessage
            || thread.threadClass == kNuThreadClassFilename;
        if (!text && thread.dataOffset + thread.compressedEof > end)
            return false;
    }
    return record.available >= record.headerLength;
}

std::string forkLabel(const reader::ScannedThread &thread)
{
    return thread.kind == 2 ? "resource fork" : thread.kind == 1 ? "disk image" : "data fork";
}

// A record cut off inside a fork while an earlier fork is whole: framed with a header that
// keeps only the threads before the cut, so that the whole fork can still be had (as damaged
// data, for the record is not what it was). What is missing, for its reason.
struct PartialRecord {
    Framing framing;
    std::string missing; // "its resource fork is missing (its data fork is whole)"
    std::vector<std::string> whole, lost; // "data fork", ...
};

std::optional<PartialRecord> partialRecord(
    const reader::ByteView &file, const reader::ScannedRecord &record)
{
    constexpr std::uint16_t kForkClass = 2;
    const std::uint64_t end = record.offset + record.available;
    std::size_t whole = 0; // threads before the first one that is cut off
    while (whole < record.threads.size()
        && record.threads[whole].dataOffset + record.threads[whole].compressedEof <= end)
        ++whole;
    std::vector<std::string> kept, lost;
    for (std::size_t t = 0; t < record.threads.size(); ++t) {
        if (record.threads[t].threadClass == kForkClass)
            (t < whole ? kept : lost).push_back(forkLabel(record.threads[t]));
    }
    if (kept.empty() || lost.empty() || record.available < record.headerLength)
        return std::nullopt;
    const std::uint64_t threadRecords = 16 * record.threads.size();
    const std::uint64_t fixed = record.headerLength - threadRecords; // attributes and name
    const auto head = file.bytes(record.offset, fixed + 16 * whole);
    if (!head)
        return std::nullopt;
    PartialRecord partial;
    std::vector<std::uint8_t> &header = partial.framing.header;
    header.assign(head->begin(), head->end());
    put32(header, 10, std::uint32_t(whole));
    put16(header, 4, reader::nufxCrc16(std::span<const std::uint8_t>(header).subspan(6)));
    partial.framing.offset = record.offset + record.headerLength;
    partial.framing.available = record.threads[whole - 1].dataOffset
        + record.threads[whole - 1].compressedEof - partial.framing.offset;
    auto join = [](const std::vector<std::string> &labels) {
        std::string text;
        for (std::size_t i = 0; i < labels.size(); ++i)
            text += (i ? " and its " : "its ") + labels[i];
        return text;
    };
    partial.missing = join(lost) + (lost.size() == 1 ? " is" : " are") + " missing (" + join(kept)
        + (kept.size() == 1 ? " is" : " are") + " whole)";
    partial.whole = std::move(kept);
    partial.lost = std::move(lost);
    return partial;
}

std::string threadLabel(const NuThread *thread)
{
    switch (NuGetThreadID(thread)) {
    case kNuThreadIDDataFork:
        return "its data fork";
    case kNuThreadIDRsrcFork:
        return "its resource fork";
    case kNuThreadIDDiskImage:
        return "its disk image";
    case kNuThreadIDComment:
        return "its comment";
    default:
        return "one of its threads";
    }
}

bool isCrcError(NuError err)
{
    return err == kNuErrBadDataCRC || err == kNuErrBadThreadCRC;
}

std::string reasonFor(NuError err)
{
    if (isCrcError(err))
        return "data CRC mismatch";
    if (err == kNuErrBadData)
        return "damaged data (it does not expand)";
    if (err == kNuErrFileRead)
        return "data cut off";
    return NUError::messageForCode(err);
}

// Expands one thread into nothing, which checks its CRCs as the library reads it.
NuError testThread(NuArchive *archive, const NuThread *thread)
{
    FILE *sink = std::fopen("/dev/null", "wb");
    if (!sink)
        return kNuErrFileOpen;
    NuDataSink *raw = nullptr;
    NuError err = NuCreateDataSinkForFP(true, kNuConvertOff, sink, &raw);
    if (err == kNuErrNone) {
        const DataSinkPtr owned(raw);
        err = NuExtractThread(archive, thread->threadIdx, owned.get());
    }
    std::fclose(sink);
    return err;
}

bool hasBytes(const NuThread *thread)
{
    const std::uint16_t cls = NuGetThreadID(thread) >> 16;
    return cls != kNuThreadClassFilename && cls != kNuThreadClassControl
        && thread->thCompThreadEOF > 0 && thread->actualThreadEOF > 0;
}

struct LibraryArchive {
    NuArchive *archive = nullptr;
    std::vector<NuRecordIdx> records;
    ~LibraryArchive()
    {
        if (archive)
            NuClose(archive);
    }
    bool open(const std::string &path)
    {
        if (NuOpenRO(path.c_str(), &archive) != kNuErrNone)
            return false;
        installMessageHandlers(archive);
        NuSetExtraData(archive, this);
        const NuError err = NuContents(archive, [](NuArchive *a, void *args) -> NuResult {
            void *self = nullptr;
            if (NuGetExtraData(a, &self) != kNuErrNone || !self)
                return kNuAbort;
            static_cast<LibraryArchive *>(self)->records.push_back(
                static_cast<const NuRecord *>(args)->recordIdx);
            return kNuOK;
        });
        return err == kNuErrNone;
    }
};

// What testRecord found of a record's forks.
struct ForkTest {
    bool crcOnly = true; // every failure is a fork's CRC alone (it expands with CRCs ignored)
    std::vector<std::string> whole; // forks that expand and pass their CRC: "data fork", ...
    std::vector<std::string> unreadable; // forks that do not expand at all
};

std::string forkLabel(const NuThread *thread)
{
    return NuGetThreadID(thread) == kNuThreadIDRsrcFork ? "resource fork"
        : NuGetThreadID(thread) == kNuThreadIDDiskImage ? "disk image"
                                                        : "data fork";
}

// Expands every thread of a record that holds bytes, adding what fails to reason.
ForkTest testRecord(NuArchive *archive, const NuRecord *nuRecord, std::string &reason)
{
    ForkTest result;
    bool &crcOnly = result.crcOnly;
    for (std::uint32_t t = 0; t < NuRecordGetNumThreads(nuRecord); ++t) {
        const NuThread *thread = NuGetThread(nuRecord, t);
        if (!thread || !hasBytes(thread))
            continue;
        // Only a fork's data is offered as "NAME (damaged)".
        const bool fork = NuGetThreadID(thread) == kNuThreadIDDataFork
            || NuGetThreadID(thread) == kNuThreadIDRsrcFork
            || NuGetThreadID(thread) == kNuThreadIDDiskImage;
        const NuError err = testThread(archive, thread);
        if (err == kNuErrNone) {
            if (fork)
                result.whole.push_back(forkLabel(thread));
            continue;
        }
        if (!reason.empty())
            reason += "; ";
        reason += reasonFor(err) + " in " + threadLabel(thread);
        bool expands = false;
        if (isCrcError(err) && fork) {
            NuSetValue(archive, kNuValueIgnoreCRC, true);
            expands = testThread(archive, thread) == kNuErrNone;
            NuSetValue(archive, kNuValueIgnoreCRC, false);
        }
        crcOnly = crcOnly && expands;
        if (fork && !expands)
            result.unreadable.push_back(forkLabel(thread));
    }
    return result;
}

// A Binary II header ("0A 47 4C", version byte 2 at 18) right before the master header.
bool isBinaryIIMember(const reader::ByteView &file, std::uint64_t masterOffset)
{
    constexpr std::uint64_t kBinaryIIHeader = 128;
    if (masterOffset < kBinaryIIHeader)
        return false;
    const auto header = file.bytes(masterOffset - kBinaryIIHeader, 19);
    return header && (*header)[0] == 0x0A && (*header)[1] == 0x47 && (*header)[2] == 0x4C
        && (*header)[18] == 0x02;
}

// Archives after the first that are joined to it in the file: NufxLib reads only the first.
// Members of a Binary II file, each behind its own 128-byte header, are not joined but wrapped.
std::size_t joinedArchivesIn(const reader::RecordScan &scan, const reader::ByteView &file)
{
    return std::size_t(
        std::count_if(scan.masterHeaders.begin() + (scan.masterHeaders.empty() ? 0 : 1),
            scan.masterHeaders.end(), [&](const reader::ScannedMasterHeader &master) {
                return !isBinaryIIMember(file, master.offset);
            }));
}

std::string printableName(const std::string &raw)
{
    std::string name = core::macRomanToUtf8(raw);
    for (char &c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return name;
}

std::string atByte(std::uint64_t offset)
{
    return "record at byte " + groupedNumber(offset);
}

Error unreadableFile(const fs::path &path, int code)
{
    return { kCocoaErrorDomain, 256,
        "The file \u201C" + path.filename().string() + "\u201D couldn\u2019t be read.",
        std::strerror(code), {}, { "OK" } };
}

Error notNufx(const fs::path &path)
{
    return { kNufxErrorDomain, kNotNufxArchive,
        "\u201C" + path.filename().string() + "\u201D is not a NuFX archive",
        "No NuFX master header or record was found in it.", {}, { "OK" } };
}

// The salvage's own temporary copy could not be made or written: what failed, and errno's why.
std::nullptr_t copyFailure(const fs::path &path, Error *error, const std::string &what)
{
    setError(error,
        { kCocoaErrorDomain, kFileWriteUnknownError,
            "The damaged archive \u201C" + path.filename().string() + "\u201D could not be read.",
            what + ": " + std::string(std::strerror(errno)), {}, { "OK" } });
    return nullptr;
}

std::vector<std::string> masterHeaderProblems(const reader::RecordScan &scan)
{
    if (scan.masterHeaders.empty())
        return { "no master header was found" };
    if (!scan.masterHeaders.front().crcHolds)
        return { "the master header is damaged" };
    return {};
}

std::string joinedArchivesProblem(
    const reader::RecordScan &scan, const reader::ByteView &file, std::size_t joined)
{
    const auto second = std::find_if(scan.masterHeaders.begin() + 1, scan.masterHeaders.end(),
        [&](const auto &master) { return !isBinaryIIMember(file, master.offset); });
    return groupedNumber(std::uint64_t(joined) + 1)
        + " archives are joined in this file (the second begins at byte "
        + groupedNumber(second->offset) + ")";
}

std::string missingRecordsProblem(std::uint64_t missing)
{
    return groupedNumber(missing)
        + (missing == 1 ? " record that the master header counts was"
                        : " records that the master header counts were")
        + " not found";
}

// A record or damaged stretch of the file, and how it is framed for NufxLib when it is.
struct Found {
    SalvageRecord record;
    const reader::ScannedRecord *scanned = nullptr;
    Framing framing; // how it is framed when scanned is set
    bool textCutOff = false; // its comment's or filename's room is cut off, its forks whole
};

Found foundRecord(const reader::ByteView &file, const reader::ScannedRecord &record)
{
    Found f;
    f.record.offset = record.offset;
    f.record.length = record.available;
    f.record.name = record.rawName.empty() ? atByte(record.offset) : printableName(record.rawName);
    if (!record.cutOff() || forksAreWhole(record)) {
        f.scanned = &record;
        f.framing = framingOf(record);
    } else {
        f.record.reason = "cut off " + groupedNumber(record.available) + " bytes into the record";
        // A whole fork before the cut is read from a framing of its own; the record stays
        // damaged, its whole fork offered as damaged data.
        if (auto partial = partialRecord(file, record)) {
            f.scanned = &record;
            f.framing = std::move(partial->framing);
            f.record.reason += ": " + partial->missing;
            f.record.wholeForks = std::move(partial->whole);
            f.record.missingForks = std::move(partial->lost);
            f.record.cutOff = true;
        }
    }
    f.textCutOff = record.cutOff() && f.scanned && f.record.reason.empty();
    return f;
}

Found foundStretch(const reader::DamagedStretch &stretch)
{
    Found f;
    f.record.offset = stretch.offset;
    f.record.length = stretch.length;
    f.record.name
        = stretch.rawName.empty() ? atByte(stretch.offset) : printableName(stretch.rawName);
    using Kind = reader::DamagedStretch::Kind;
    switch (stretch.kind) {
    case Kind::HeaderCutOff:
        f.record.reason = "cut off " + groupedNumber(stretch.length) + " bytes into the record";
        break;
    case Kind::HeaderDamaged:
        f.record.reason = "its record header is damaged (header CRC mismatch)";
        break;
    case Kind::NoHeader:
        f.record.name = "unreadable data at byte " + groupedNumber(stretch.offset);
        f.record.reason = groupedNumber(stretch.length) + " bytes without a readable record header";
        break;
    }
    return f;
}

// The steps of one salvage: what the scan found, in file order; which of it is framed for
// NufxLib; and what testing it there shows.
class Salvaging {
public:
    Salvaging(const reader::RecordScan &scan, const reader::ByteView &file)
        : scan_(scan)
        , file_(file)
    {
        for (const auto &record : scan.records)
            found_.push_back(foundRecord(file, record));
        for (const auto &stretch : scan.stretches)
            found_.push_back(foundStretch(stretch));
        std::stable_sort(found_.begin(), found_.end(),
            [](const Found &a, const Found &b) { return a.record.offset < b.record.offset; });
        for (std::size_t i = 0; i < found_.size(); ++i) {
            if (found_[i].scanned)
                framed_.push_back(i);
        }
    }

    // Gives NufxLib every record whose header is intact and whole, through the copy at fd
    // (read at path); a record it still refuses is taken out and the copy made again, so one
    // bad record never hides the others. False when the copy cannot be written.
    bool openInNufxLib(int fd, const std::string &path, std::unique_ptr<PackrillArchive> &handle)
    {
        while (!framed_.empty()) {
            if (!writeCopy(fd, framed_))
                return false;
            Error openError;
            handle = PackrillArchive::openReadOnly(path, &openError);
            if (!handle) {
                for (const std::size_t i : framed_)
                    found_[i].record.reason = "NufxLib cannot read it: " + openError.message();
                framed_.clear();
                break;
            }
            handle->readArchive();
            const std::size_t listed = handle->recordIndexes().size();
            if (listed >= framed_.size())
                break;
            found_[framed_[listed]].record.reason = "its record header cannot be read";
            framed_.erase(framed_.begin() + long(listed));
            handle.reset();
        }
        return true;
    }

    bool anyFramed() const { return !framed_.empty(); }

    // Expands every thread of the framed records in the copy NufxLib opened as handle.
    void testFramed(PackrillArchive &handle, const std::string &path)
    {
        handle.items();
        LibraryArchive test;
        const bool opened = test.open(path) && test.records.size() == framed_.size();
        for (std::size_t n = 0; n < framed_.size(); ++n) {
            SalvageRecord &record = found_[framed_[n]].record;
            record.itemIndex = n;
            if (const auto &items = handle.archiveItems(); n < items.size())
                record.name = items[n].fileName;
            const NuRecord *nuRecord = nullptr;
            if (!opened || NuGetRecord(test.archive, test.records[n], &nuRecord) != kNuErrNone) {
                record.reason = "its record cannot be read";
                continue;
            }
            const ForkTest forks = testRecord(test.archive, nuRecord, record.reason);
            record.intact = record.reason.empty();
            // A fork that cannot be read does not take the whole ones with it.
            record.damagedDataReadable = !record.intact && (forks.crcOnly || !forks.whole.empty());
            if (!record.cutOff && !forks.whole.empty() && !forks.unreadable.empty()) {
                record.wholeForks = forks.whole;
                record.missingForks = forks.unreadable;
            }
        }
    }

    std::vector<std::size_t> intactFramed() const
    {
        std::vector<std::size_t> intact;
        for (const std::size_t i : framed_) {
            if (found_[i].record.intact)
                intact.push_back(i);
        }
        return intact;
    }

    // Whether there is no archive of the intact records alone to test: none are intact, or
    // all that were framed are.
    bool allFramed(const std::vector<std::size_t> &intact) const
    {
        return intact.empty() || intact.size() == framed_.size();
    }

    // One round of testing the intact records in an archive of their own, written into the
    // copy at fd (read at path): those that still hold. Nothing when the copy cannot be written.
    std::optional<std::vector<std::size_t>> retestAlone(
        const std::vector<std::size_t> &intact, int fd, const std::string &path)
    {
        if (!writeCopy(fd, intact))
            return std::nullopt;
        LibraryArchive test;
        const bool opened = test.open(path);
        std::vector<std::size_t> kept;
        for (std::size_t n = 0; n < intact.size(); ++n) {
            SalvageRecord &record = found_[intact[n]].record;
            const NuRecord *nuRecord = nullptr;
            if (!opened || n >= test.records.size()
                || NuGetRecord(test.archive, test.records[n], &nuRecord) != kNuErrNone) {
                record.reason = "its record cannot be read without the damaged bytes around it";
            } else {
                std::string reason;
                testRecord(test.archive, nuRecord, reason);
                if (!reason.empty())
                    record.reason = reason + " (it reads only with the damaged bytes after it)";
            }
            record.intact = record.reason.empty();
            if (record.intact)
                kept.push_back(intact[n]);
        }
        return kept;
    }

    // Every record found, in file order; an intact one whose comment is cut off adds a problem.
    std::vector<SalvageRecord> takeRecords(std::vector<std::string> &problems)
    {
        std::vector<SalvageRecord> records;
        for (auto &f : found_) {
            if (f.record.intact && f.textCutOff)
                problems.push_back("the comment of \u201C" + f.record.name
                    + "\u201D is cut off (its forks are whole)");
            records.push_back(std::move(f.record));
        }
        return records;
    }

private:
    bool writeCopy(int fd, const std::vector<std::size_t> &which) const
    {
        std::vector<Framing> records;
        for (const std::size_t i : which)
            records.push_back(found_[i].framing);
        return writeArchive(fd, scan_, file_, records);
    }

    const reader::RecordScan &scan_;
    const reader::ByteView &file_;
    std::vector<Found> found_;
    std::vector<std::size_t> framed_; // into found_: the records NufxLib is given
};

} // namespace

std::string groupedNumber(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

// The private copy NufxLib reads: a temporary file removed from its folder as soon as it is
// made, reached through its descriptor, so that nothing is left behind whatever happens.
struct ArchiveSalvage::Copy {
    int fd = -1;
    std::string path;
    std::string unlinkAtEnd; // only where /proc cannot reach the descriptor
    ~Copy()
    {
        if (fd >= 0)
            ::close(fd);
        if (!unlinkAtEnd.empty())
            ::unlink(unlinkAtEnd.c_str());
    }
    bool make()
    {
        std::error_code ec;
        fs::path folder = fs::temp_directory_path(ec);
        if (ec || folder.empty())
            folder = "/tmp";
        std::string name = (folder / "quillane-salvage-XXXXXX").string();
        fd = ::mkstemp(name.data());
        if (fd < 0)
            return false;
        const std::string viaProc = "/proc/self/fd/" + std::to_string(fd);
        if (::access(viaProc.c_str(), R_OK) == 0) {
            ::unlink(name.c_str());
            path = viaProc;
        } else {
            path = unlinkAtEnd = name;
        }
        return true;
    }
};

ArchiveSalvage::ArchiveSalvage() = default;
ArchiveSalvage::~ArchiveSalvage()
{
    handle_.reset(); // closes the library's view of the copy before the copy goes
}

std::unique_ptr<ArchiveSalvage> ArchiveSalvage::open(const fs::path &path, Error *error)
{
    setError(error, {});
    installMessageHandlers(nullptr);
    // The damaged file is read through a small window, never loaded or mapped whole: the
    // memory a salvage takes does not grow with the archive.
    const auto window = reader::FileWindow::open(path);
    if (!window) {
        setError(error, unreadableFile(path, errno ? errno : EINVAL));
        return nullptr;
    }
    const reader::ByteView file(*window);
    const reader::RecordScan scan = reader::scanRecords(file);
    if (!scan.foundNufx()) {
        setError(error, notNufx(path));
        return nullptr;
    }

    std::unique_ptr<ArchiveSalvage> salvage(new ArchiveSalvage);
    salvage->archiveProblems_ = masterHeaderProblems(scan);
    const auto joined = joinedArchivesIn(scan, file);
    salvage->joinedArchives_ = joined > 0 ? joined + 1 : 0;
    if (joined > 0)
        salvage->archiveProblems_.push_back(joinedArchivesProblem(scan, file, joined));

    Salvaging salvaging(scan, file);
    salvage->copy_ = std::make_unique<Copy>();
    if (!salvage->copy_->make())
        return copyFailure(path, error, "No temporary copy could be made");
    std::unique_ptr<PackrillArchive> handle;
    if (!salvaging.openInNufxLib(salvage->copy_->fd, salvage->copy_->path, handle))
        return copyFailure(path, error, "Its temporary copy could not be written");
    if (handle && salvaging.anyFramed()) {
        salvaging.testFramed(*handle, salvage->copy_->path);
        salvage->handle_ = std::move(handle);
    }

    // The intact records alone, as they are saved. A record can test intact only because the
    // bytes after it in the damaged file let the library read past its own end, and a thread
    // that claims more than it holds can read past its neighbours to the end of the file: every
    // record is tested again in the archive of the intact records, and one that fails there is
    // damaged, until every one holds. Each round drops a record or ends.
    for (auto intact = salvaging.intactFramed(); !salvaging.allFramed(intact);) {
        if (!salvage->intactCopy_) {
            salvage->intactCopy_ = std::make_unique<Copy>();
            if (!salvage->intactCopy_->make())
                return copyFailure(path, error, "No temporary copy could be made");
        }
        auto kept
            = salvaging.retestAlone(intact, salvage->intactCopy_->fd, salvage->intactCopy_->path);
        if (!kept)
            return copyFailure(path, error, "Its temporary copy could not be written");
        if (kept->size() == intact.size())
            break;
        intact = std::move(*kept);
    }

    salvage->records_ = salvaging.takeRecords(salvage->archiveProblems_);
    // Offered as damaged data only what really comes out the way it is offered.
    for (auto &record : salvage->records_) {
        if (record.damagedDataReadable)
            record.damagedDataReadable = salvage->damagedForks(record).has_value();
    }
    salvage->expectedCount_ = scan.expectedRecords();
    if (salvage->expectedCount_ > salvage->records_.size())
        salvage->archiveProblems_.push_back(
            missingRecordsProblem(salvage->expectedCount_ - salvage->records_.size()));
    return salvage;
}

bool ArchiveSalvage::holdsJoinedArchives(const fs::path &path)
{
    const auto window = reader::FileWindow::open(path);
    if (!window)
        return false;
    const reader::ByteView file(*window);
    // The common case costs one read: a master header at the start whose CRC holds and whose
    // archive length is the file's.
    constexpr std::uint16_t kFirstVersionWithLength = 1;
    if (const auto master = file.bytes(0, reader::kNufxMasterHeaderSize);
        master && std::equal(kMasterID.begin(), kMasterID.end(), master->begin())) {
        const auto &m = *master;
        const bool crcHolds = reader::nufxCrc16(m.subspan(8)) == std::uint16_t(m[6] | m[7] << 8);
        const std::uint16_t version = std::uint16_t(m[28] | m[29] << 8);
        const std::uint64_t length = std::uint64_t(m[38]) | std::uint64_t(m[39]) << 8
            | std::uint64_t(m[40]) << 16 | std::uint64_t(m[41]) << 24;
        if (crcHolds && version >= kFirstVersionWithLength && length == file.size())
            return false;
    }
    return joinedArchivesIn(reader::scanRecords(file), file) > 0;
}

std::size_t ArchiveSalvage::intactCount() const
{
    return std::size_t(std::count_if(
        records_.begin(), records_.end(), [](const SalvageRecord &r) { return r.intact; }));
}

bool ArchiveSalvage::isDamaged() const
{
    return !archiveProblems_.empty() || intactCount() != records_.size();
}

const PackrillArchiveItem *ArchiveSalvage::itemFor(const SalvageRecord &record) const
{
    if (!handle_ || !record.itemIndex || *record.itemIndex >= handle_->archiveItems().size())
        return nullptr;
    return &handle_->archiveItems()[*record.itemIndex];
}

std::vector<PackrillArchiveItem> ArchiveSalvage::intactItems() const
{
    std::vector<PackrillArchiveItem> items;
    for (const SalvageRecord &record : records_) {
        if (const auto *item = itemFor(record); item && record.intact)
            items.push_back(*item);
    }
    return items;
}

bool ArchiveSalvage::writeIntactRecords(const fs::path &out, Error *error) const
{
    setError(error, {});
    auto failure = [&](const std::string &why) {
        setError(error,
            { kCocoaErrorDomain, kFileWriteUnknownError,
                "The intact records could not be saved as \u201C" + out.filename().string()
                    + "\u201D.",
                why, {}, { "OK" } });
        return false;
    };
    if (intactCount() == 0)
        return failure("No record of the damaged archive could be read.");
    // The intact records framed alone, tested there, are the new archive as it is: it is
    // copied a piece at a time, so the memory it takes does not grow with its size.
    const Copy &source = intactCopy_ ? *intactCopy_ : *copy_;
    struct stat info { };
    if (::fstat(source.fd, &info) != 0)
        return failure(std::strerror(errno));
    const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
    std::string temp = (folder / ("." + out.filename().string() + ".salvage-XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return failure(std::strerror(errno));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    bool written = true;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kCopyPiece));
    for (off_t at = 0; written && at < info.st_size;) {
        const auto piece = std::span<std::uint8_t>(buffer).first(
            std::size_t(std::min<off_t>(off_t(buffer.size()), info.st_size - at)));
        written = platform::preadAll(source.fd, piece, at) && platform::writeAll(fd, piece);
        at += off_t(piece.size());
    }
    written = written && ::fsync(fd) == 0;
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), out.c_str()) != 0) {
        const int code = written ? errno : writeErrno;
        ::unlink(temp.c_str());
        return failure(std::strerror(code));
    }
    return true;
}

std::optional<DamagedForks> ArchiveSalvage::damagedForks(const SalvageRecord &record) const
{
    if (!record.itemIndex || !copy_)
        return std::nullopt;
    LibraryArchive archive;
    if (!archive.open(copy_->path) || *record.itemIndex >= archive.records.size())
        return std::nullopt;
    NuSetValue(archive.archive, kNuValueIgnoreCRC, true);
    const NuRecord *nuRecord = nullptr;
    if (NuGetRecord(archive.archive, archive.records[*record.itemIndex], &nuRecord) != kNuErrNone)
        return std::nullopt;
    DamagedForks forks;
    for (const NuThreadID id : { kNuThreadIDDataFork, kNuThreadIDDiskImage, kNuThreadIDRsrcFork }) {
        const NuThread *thread = findThread(nuRecord, id);
        if (!thread)
            continue;
        NuError err = kNuErrNone;
        auto bytes = extractThread(archive.archive, thread, err);
        if (!bytes)
            continue;
        if (id == kNuThreadIDRsrcFork)
            forks.resourceFork = std::move(bytes);
        else
            forks.dataFork = std::move(bytes);
    }
    if (!forks.dataFork && !forks.resourceFork)
        return std::nullopt;
    return forks;
}

} // namespace quillane::archive::salvage
