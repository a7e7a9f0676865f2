// SPDX-License-Identifier: Apache-2.0
// Saving: the archive is rebuilt from the mirror into a new file beside the original, which is
// replaced (by rename) only after that file is complete and on disk. A failure at any point,
// a crash or a kill leaves the original as it was.
#include "document/PackrillDocument.h"

#include "archive/ArchiveJoin.h"
#include "archive/PackrillArchive.h"
#include "archive/PieceCompression.h"
#include "base/PhaseTiming.h"
#include "core/tree/KeptProdosTypes.h"
#include "document/Log.h"
#include "document/MirrorAttributes.h"
#include "document/OpenState.h"
#include "document/SavePlan.h"
#include "document/Settings.h"
#include "document/WorkArea.h"
#include "document/WorkQueue.h"
#include "document/save/ArchiveFileKeeping.h"
#include "document/save/MirrorReach.h"
#include "document/save/PartedBuild.h"
#include "document/save/PreparedRecord.h"
#include "document/save/ReadBack.h"
#include "document/save/RecordAdding.h"
#include "document/save/RecordLimits.h"
#include "document/save/SaveGuard.h"
#include "platform/FileAttributes.h"
#include "platform/UsableCores.h"
#include "platform/WholeIO.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace quillane::document {

namespace {

using save::kReadWholeUpTo;
using save::prepare;
using save::PreparedRecord;

Error cancelledSave(const std::filesystem::path &target)
{
    return { kCocoaErrorDomain, kUserCancelledError,
        "The save of \u201C" + target.filename().string() + "\u201D was cancelled",
        "It was stopped before the new archive was complete.",
        "The archive on disk was not changed.", { "OK" } };
}

Error saveError(const std::filesystem::path &target, std::string reason)
{
    return { kCocoaErrorDomain, kFileWriteUnknownError,
        "The archive \u201C" + target.filename().string() + "\u201D could not be saved",
        std::move(reason), "The archive on disk was not changed.", { "OK" } };
}

bool syncPath(const std::filesystem::path &path, bool directory)
{
    const int fd
        = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void removeQuietly(const std::filesystem::path &path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// NufxLib's own work files for an archive at path: path + ".XXXXXX".
void removeLibraryLeftovers(const std::filesystem::path &path)
{
    std::error_code ec;
    const std::string prefix = path.filename().string() + ".";
    for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            std::filesystem::remove(it->path(), ec);
    }
}

// How many bytes of contents the readers may hold ahead of the archive.
constexpr std::uint64_t kMaxBytesAhead = 16 << 20;

// A plain copy with the system's own reason when it fails ("No space left on device"); the
// library copy reports some of those as an input/output error.
bool copyWhole(const std::filesystem::path &from, const std::filesystem::path &to, std::string *why)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *why = std::strerror(errno);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        *why = std::strerror(errno);
        ::close(in);
        return false;
    }
    bool ok = platform::copyToEnd(in, out);
    if (!ok)
        *why = std::strerror(errno);
    if (::close(out) != 0 && ok) {
        *why = std::strerror(errno);
        ok = false;
    }
    ::close(in);
    return ok;
}

// Reads the mirror files of the given entries (those written from their files) on a few
// threads ahead of the archive, which takes them in order: the reading is file-system calls,
// the adding compression, and the two overlap. The reading keeps at most kMaxBytesAhead of
// contents ahead of the archive (and at least one file).
class SavePrefetcher {
public:
    SavePrefetcher(const std::vector<SaveEntry> &entries, std::vector<std::size_t> indexes)
        : entries_(entries)
        , indexes_(std::move(indexes))
        , slots_(indexes_.size())
        // Two readers keep ahead of the archive; more only contend in the kernel (measured).
        , queue_(WorkQueue<std::size_t>::threadsFor(2), SIZE_MAX, [this](std::size_t &k) {
            PreparedRecord record = prepare(entries_[indexes_[k]]);
            std::lock_guard lock(mutex_);
            slots_[k] = std::move(record);
            filled_.notify_all();
        })
    {
    }
    ~SavePrefetcher() { queue_.cancel(); }
    SavePrefetcher(const SavePrefetcher &) = delete;
    SavePrefetcher &operator=(const SavePrefetcher &) = delete;

    // The prepared record of indexes[k]; k counts up from 0.
    PreparedRecord take(std::size_t k)
    {
        // Hand out more reading while what is ahead stays within the bound.
        while (next_ < indexes_.size()
            && (next_ <= k || bytesAhead_ + heldSize(next_) <= kMaxBytesAhead)) {
            bytesAhead_ += heldSize(next_);
            queue_.push(next_, 0);
            ++next_;
        }
        std::unique_lock lock(mutex_);
        filled_.wait(lock, [&] { return slots_[k].has_value(); });
        PreparedRecord record = std::move(*slots_[k]);
        slots_[k].reset();
        bytesAhead_ -= heldSize(k);
        return record;
    }

private:
    // What a prepared record holds in memory.
    std::uint64_t heldSize(std::size_t k) const
    {
        const std::uint64_t size = entries_[indexes_[k]].size;
        return size > kReadWholeUpTo ? 0 : size;
    }

    const std::vector<SaveEntry> &entries_;
    const std::vector<std::size_t> indexes_;
    std::vector<std::optional<PreparedRecord>> slots_;
    std::mutex mutex_;
    std::condition_variable filled_;
    std::size_t next_ = 0;
    std::uint64_t bytesAhead_ = 0;
    WorkQueue<std::size_t> queue_; // last: its threads stop before the rest goes
};

// A file whose stamp changed while its size did not may hold the same forks, its attributes
// alone edited (a date, a type): when the digest of its forks is the one its record was
// written with, only the record's header needs writing.
void findUnchangedForks(const OpenState &state, std::uint16_t acceptedFormats, SaveEntry &entry)
{
    const auto known = state.records.find(entry.relative);
    if (known == state.records.end() || !known->second.digest
        || (known->second.forkThreadFormats & ~acceptedFormats) != 0
        || known->second.stamp.file.size != entry.size)
        return;
    std::optional<std::vector<std::uint8_t>> resourceFork;
    const auto names = platform::listExtendedAttributes(entry.path);
    if (std::find(names.begin(), names.end(), platform::kResourceForkAttribute) != names.end()) {
        resourceFork = platform::getExtendedAttribute(entry.path, platform::kResourceForkAttribute);
        if (!resourceFork)
            return;
    }
    std::optional<std::span<const std::uint8_t>> resourceSpan;
    if (resourceFork)
        resourceSpan = std::span<const std::uint8_t>(*resourceFork);
    const auto digest = core::contentDigestOfFile(entry.path.string(), resourceSpan);
    if (digest && *digest == *known->second.digest) {
        entry.headerOrdinal = known->second.ordinal;
        entry.digest = digest;
        entry.keptFormats = known->second.forkThreadFormats;
    }
}

// Whether the plan's changes can be written into the archive's own file with each moment of
// the writing leaving a whole archive, the old or the new: every record of the archive stays
// where it is, and either one record's attributes change (its header is rewritten in its
// place, one write) or records are only added (written after the last one; the master header
// that counts them is written last). Anything else is rebuilt beside it.
bool fitsInPlace(const SavePlan &plan)
{
    if (!plan.sourceArchive || plan.sourceRecordCount == 0)
        return false;
    std::vector<bool> covered(plan.sourceRecordCount, false);
    std::size_t headers = 0, written = 0;
    for (const SaveEntry &entry : plan.entries) {
        const auto ordinal = entry.keptOrdinal ? entry.keptOrdinal : entry.headerOrdinal;
        if (!ordinal) {
            ++written;
            continue;
        }
        if (*ordinal >= covered.size() || covered[*ordinal])
            return false;
        covered[*ordinal] = true;
        if (entry.headerOrdinal)
            ++headers;
    }
    return std::all_of(covered.begin(), covered.end(), [](bool b) { return b; }) && headers <= 1
        && (headers == 0 || written == 0);
}

bool sameComment(
    const std::optional<archive::RecordComment> &old, const std::optional<MirrorComment> &now)
{
    if (old.has_value() != now.has_value())
        return false;
    return !old || (old->text == now->text && old->allocatedSize == now->allocatedSize);
}

// The bytes of the archive an update in place may overwrite, and its length, taken before it,
// so that a failure found after it (the read-back) puts the file back as it was.
class OverwrittenBytes {
public:
    explicit OverwrittenBytes(const std::filesystem::path &path)
        : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        struct stat info { };
        if (fd_ >= 0 && ::fstat(fd_, &info) == 0)
            length_ = static_cast<std::uint64_t>(info.st_size);
    }
    ~OverwrittenBytes()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OverwrittenBytes(const OverwrittenBytes &) = delete;
    OverwrittenBytes &operator=(const OverwrittenBytes &) = delete;

    bool keep(std::uint64_t offset, std::uint32_t length)
    {
        std::vector<std::uint8_t> bytes(length);
        if (fd_ < 0 || !length_ || offset + length > *length_
            || !platform::preadAll(fd_, bytes, static_cast<off_t>(offset)))
            return false;
        ranges_.emplace_back(offset, std::move(bytes));
        return true;
    }
    bool sync() const { return fd_ >= 0 && ::fsync(fd_) == 0; }
    // Writes bytes at offset (over a range kept before) and reads them back.
    bool write(std::uint64_t offset, std::span<const std::uint8_t> bytes) const
    {
        std::vector<std::uint8_t> back(bytes.size());
        return fd_ >= 0 && platform::pwriteAll(fd_, bytes, static_cast<off_t>(offset))
            && platform::preadAll(fd_, back, static_cast<off_t>(offset))
            && std::equal(back.begin(), back.end(), bytes.begin());
    }
    void restore() const
    {
        if (fd_ < 0 || !length_)
            return;
        for (const auto &[offset, bytes] : ranges_)
            (void)platform::pwriteAll(fd_, bytes, static_cast<off_t>(offset));
        (void)!::ftruncate(fd_, static_cast<off_t>(*length_));
        ::fsync(fd_);
    }

private:
    int fd_ = -1;
    std::optional<std::uint64_t> length_;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> ranges_;
};

// The master header: the first 48 bytes of a plain archive.
constexpr std::uint32_t kMasterHeaderSize = 48;

// The file a save writes to, once what needs nothing read is checked: the document has one
// and may write it, the compression is one of NufxLib's, and its mirror folder is there.
// Nothing (and the error set) otherwise.
std::optional<std::filesystem::path> checkedSaveTarget(std::filesystem::path target, bool readOnly,
    int compressionFormat, const std::string &mirror, Error *error)
{
    std::error_code ec;
    if (target.empty()) {
        setError(error, saveError("archive", "The document has no file to be saved to"));
        return std::nullopt;
    }
    if (readOnly) {
        setError(error, saveError(target.filename().string(), "The archive was opened read-only"));
        return std::nullopt;
    }
    // Replace the file a link points to, not the link.
    if (std::filesystem::is_symlink(target, ec)) {
        auto resolved = std::filesystem::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    if (compressionFormat < 0 || compressionFormat > 7) {
        setError(error,
            saveError(target,
                "The compression " + std::to_string(compressionFormat) + " is not one of 0 to 7"));
        return std::nullopt;
    }
    if (mirror.empty() || !std::filesystem::is_directory(mirror, ec)) {
        Log::line("Archive-in-situ does not exists or is not a directory\n");
        setError(error, saveError(target, "Its work folder " + mirror + " is missing"));
        return std::nullopt;
    }
    return target;
}

// One walk finds the files and their stamps; it also finds what it cannot reach, since a file
// left out would be lost without a word: then nothing, and the error names those.
std::optional<save::MirrorScan> scanWholeMirror(
    const std::string &mirror, const std::filesystem::path &target, Error *error)
{
    auto scan = save::scanMirror(mirror);
    if (scan.unreachable.empty())
        return scan;
    std::string reason = "These files are too deep in its work folder to be read (longer "
                         "paths than the system allows): ";
    for (std::size_t i = 0; i < scan.unreachable.size(); ++i)
        reason += (i ? "; " : "") + scan.unreachable[i];
    setError(error, saveError(target, reason));
    return std::nullopt;
}

// The files to store: regular files (those without a NuFX attribute block are left out when
// they are read), in the order of the archive they came from, then those added since in walk
// order. totalBytes gets the size of all their contents.
std::vector<SaveEntry> entriesInArchiveOrder(
    const std::string &mirror, save::MirrorScan &scan, std::uint64_t &totalBytes)
{
    const auto order = readRecordOrder(mirror);
    // Sorted by (place in the archive, or after all of them in walk order).
    std::vector<std::pair<std::uint64_t, std::size_t>> sequence;
    sequence.reserve(scan.files.size());
    for (std::size_t i = 0; i < scan.files.size(); ++i) {
        const auto found = order.find(scan.files[i].relative);
        sequence.emplace_back(found != order.end() ? found->second : order.size() + i, i);
    }
    std::sort(sequence.begin(), sequence.end());
    std::vector<SaveEntry> entries;
    entries.reserve(scan.files.size());
    totalBytes = 0;
    for (const auto &[key, index] : sequence) {
        save::ScannedFile &file = scan.files[index];
        std::optional<std::uint64_t> position;
        if (key < order.size())
            position = key;
        const auto size = static_cast<std::uint64_t>(file.info.st_size);
        totalBytes += size;
        MirrorStamp stamp { fileStampOf(file.info), {} };
        if (file.companion)
            stamp.companion = fileStampOf(*file.companion);
        std::filesystem::path path(mirror + file.relative); // it ends in "/"
        entries.push_back(
            { std::move(path), std::move(file.relative), position, size, stamp, {}, {}, {} });
    }
    return entries;
}

// The folder of the target, when a new archive can be made there beside it.
std::optional<std::filesystem::path> writableFolderOf(
    const std::filesystem::path &target, Error *error)
{
    std::error_code ec;
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    if (!std::filesystem::is_directory(folder, ec)) {
        setError(error, saveError(target, "The folder " + folder.string() + " does not exist"));
        return std::nullopt;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        setError(error, saveError(target, "The folder " + folder.string() + " is not writable"));
        return std::nullopt;
    }
    if (std::filesystem::is_directory(target, ec)) {
        setError(error, saveError(target, target.string() + " is a folder"));
        return std::nullopt;
    }
    return folder;
}

// Records whose file is untouched since the last open or save of this very archive, and whose
// threads are already in the chosen compression, are copied as they are. A thread stored
// without compression counts as in any: NufxLib stores one so whenever compressing it would
// not make it smaller. Files whose forks may be their record's get their headerOrdinal.
void findKeptRecords(const std::string &mirror, SavePlan &plan)
{
    const auto state = readOpenState(mirror);
    if (!state || !archiveMatches(*state, plan.target))
        return;
    const std::uint16_t accepted = std::uint16_t((1u << plan.compressionFormat) | 1u);
    for (SaveEntry &entry : plan.entries) {
        const OpenStateRecord *record = state->unchanged(entry.relative, entry.stamp);
        if (record && (record->forkThreadFormats & ~accepted) == 0) {
            entry.keptOrdinal = record->ordinal;
            entry.digest = record->digest;
            entry.keptFormats = record->forkThreadFormats;
        } else if (!record) {
            findUnchangedForks(*state, accepted, entry);
        }
    }
    plan.sourceRecordCount = state->recordCount;
    plan.sourceArchive = state->archive;
}

// A copy of the archive for the rebuild to work in; a copy that cannot be made (the disk is
// full) fails the save with its one reason, where opening a partial copy would report every
// record as damaged instead.
bool copyForRebuild(
    const std::filesystem::path &target, const TemporaryArchive &temporary, Error *error)
{
    std::string why;
    if (copyWhole(target, temporary.path(), &why))
        return true;
    temporary.discard();
    setError(error, saveError(target, "The working copy could not be made: " + why));
    return false;
}

// The kept records stay first, in their order in the archive; the written ones follow.
void putKeptRecordsFirst(SavePlan &plan)
{
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        if (plan.entries[i].keptOrdinal)
            kept.push_back(i);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
        return *plan.entries[a].keptOrdinal < *plan.entries[b].keptOrdinal;
    });
    plan.archiveOrder = kept;
    plan.recordsKept = kept.size();
}

// Reads the written archive back: the first `unchanged` records of plan.archiveOrder as they
// were, then those in `written`. Whatever limit of the format or the library a check before
// did not know of shows here, while the original can still be kept. It also gives the formats
// the records were written in, for the next save's choice of what to keep.
std::optional<std::string> readBackSaved(SavePlan &plan, const std::filesystem::path &archive,
    std::size_t unchanged, const std::vector<save::WrittenRecord> &written)
{
    std::vector<save::WrittenRecord> expected;
    expected.reserve(unchanged + written.size());
    for (std::size_t k = 0; k < unchanged; ++k)
        expected.push_back({ plan.entries[plan.archiveOrder[k]].relative, 0, 0, false });
    expected.insert(expected.end(), written.begin(), written.end());
    return save::readBackProblem(archive, expected, &plan.archiveFormats, &plan.archiveForks);
}

bool cancelled(const std::atomic<bool> *flag)
{
    return flag && flag->load();
}

// An archive opened to update its own file. Until its changes are flushed, letting it go drops
// them (closing it would write them).
class InPlaceArchive {
public:
    explicit InPlaceArchive(std::unique_ptr<archive::PackrillArchive> archive)
        : archive_(std::move(archive))
    {
    }
    ~InPlaceArchive()
    {
        if (archive_)
            archive_->discardPendingChanges();
    }
    InPlaceArchive(const InPlaceArchive &) = delete;
    InPlaceArchive &operator=(const InPlaceArchive &) = delete;

    archive::PackrillArchive &operator*() const { return *archive_; }
    archive::PackrillArchive *operator->() const { return archive_.get(); }
    // Writes the changes and closes the archive.
    bool flushAndClose(Error *error)
    {
        const bool flushed = archive_->flush(error);
        archive_.reset();
        return flushed;
    }

private:
    std::unique_ptr<archive::PackrillArchive> archive_;
};

// The archive at the plan's target opened to be updated in its own file, when it is the plain
// archive the plan counted in.
std::unique_ptr<archive::PackrillArchive> openForUpdateInPlace(
    const SavePlan &plan, const std::filesystem::path &work)
{
    Error archiveError;
    auto archive = archive::PackrillArchive::openToUpdateInPlace(plan.target, work, &archiveError);
    if (!archive || !archive->readArchive(&archiveError)
        || archive->recordIndexes().size() != plan.sourceRecordCount || !archive->isPlainArchive()
        || !archive->setCompression(plan.compressionFormat, &archiveError))
        return nullptr;
    return archive;
}

// Puts the archive's records into plan.archiveOrder and gives the record whose attributes alone
// changed (if one did) the file's attributes in its header, which keeps its threads, provided
// nothing else about it changed (its comment, or what its header holds besides); `before` keeps
// the header's bytes. Done when nothing stands in the way.
InPlaceUpdate rewriteChangedHeader(
    SavePlan &plan, archive::PackrillArchive &archive, OverwrittenBytes &before, Error *error)
{
    const auto &indexes = archive.recordIndexes();
    std::vector<std::size_t> order(plan.entries.size());
    std::size_t headers = 0;
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const SaveEntry &entry = plan.entries[i];
        const auto ordinal = entry.keptOrdinal ? entry.keptOrdinal : entry.headerOrdinal;
        if (ordinal)
            order[*ordinal] = i;
        if (!entry.headerOrdinal)
            continue;
        const PreparedRecord record = prepare(entry, false);
        if (record.skip || !record.failure.empty())
            return InPlaceUpdate::NotPossible;
        const std::uint32_t index = indexes[*entry.headerOrdinal];
        Error archiveError;
        const auto comment = archive.commentForRecord(index, &archiveError);
        const auto place = archive.recordHeaderPlace(index);
        if (archiveError.code != 0 || !sameComment(comment, record.comment) || !place
            || !before.keep(place->offset, place->length))
            return InPlaceUpdate::NotPossible;
        switch (archive.updateRecordAttributes(index, record.item, &archiveError)) {
        case archive::PackrillArchive::AttributeUpdate::Updated:
            ++headers;
            break;
        case archive::PackrillArchive::AttributeUpdate::NeedsRewrite:
            return InPlaceUpdate::NotPossible;
        case archive::PackrillArchive::AttributeUpdate::Failed:
            setError(error, saveError(plan.target, archiveError.message()));
            return InPlaceUpdate::Failed;
        }
    }
    order.resize(plan.sourceRecordCount);
    plan.archiveOrder = order;
    plan.recordsKept = plan.sourceRecordCount - headers;
    return InPlaceUpdate::Done;
}

// The writing of an update in place, at the last moment the archive can be left as it is: it
// must still be the one the mirror was taken from. A flush or sync that fails, or a cancel that
// came while the last record was written, puts back what it overwrote.
bool flushInPlace(const SavePlan &plan, const save::SaveGuard &guard, InPlaceArchive &archive,
    const OverwrittenBytes &before, const std::atomic<bool> *cancel, Error *error)
{
    const std::filesystem::path &target = plan.target;
    OpenState source;
    source.archive = *plan.sourceArchive;
    if (!guard.archiveUnchanged() || !archiveMatches(source, target)) {
        setError(error, saveError(target, "Another program changed the archive during this save"));
        return false;
    }
    if (cancelled(cancel)) {
        setError(error, cancelledSave(target));
        return false;
    }
    Error archiveError;
    const bool flushed = archive.flushAndClose(&archiveError);
    if (!flushed || cancelled(cancel) || !before.sync()) {
        before.restore();
        setError(error,
            cancelled(cancel) ? cancelledSave(target)
                              : saveError(target,
                                  flushed ? "It could not be written to disk: "
                                          + std::string(std::strerror(errno))
                                          : archiveError.message()));
        return false;
    }
    return true;
}

} // namespace

bool PackrillDocument::saveDocument(Error *error)
{
    return saveDocument(Settings().compressionFormat(), error);
}

TemporaryArchive::~TemporaryArchive()
{
    if (path_.empty())
        return;
    if (!committed_)
        removeQuietly(path_);
    removeLibraryLeftovers(path_);
}

void TemporaryArchive::discard() const
{
    removeQuietly(path_);
    removeLibraryLeftovers(path_);
}

bool PackrillDocument::saveDocument(int compressionFormat, Error *error)
{
    PhaseTimer timer;
    SavePlan plan;
    if (!gatherSave(compressionFormat, plan, error))
        return false;
    timer.step("save: gather");
    if (cancelRequested()) {
        setError(error, cancelledSave(plan.target));
        return false;
    }
    TemporaryArchive temporary(plan.folder
        / (save::workFileStem(plan.target) + WorkArea::globallyUniqueString().substr(0, 8)));
    // Held until the new archive has replaced the old one (or the save failed).
    std::string lockProblem;
    const auto guard = save::SaveGuard::begin(
        plan.target, temporary.path(), &lockProblem, save::SaveGuard::kPatience, cancel_);
    if (!guard) {
        setError(error,
            cancelRequested() ? cancelledSave(plan.target) : saveError(plan.target, lockProblem));
        return false;
    }
    if (!buildSavedArchive(plan, temporary, *guard, error))
        return false;
    timer.step("save: build");
    if (!plan.updatedInPlace) {
        if (!guard->archiveUnchanged()) {
            setError(error,
                saveError(plan.target, "Another program replaced the archive during this save"));
            return false;
        }
        if (!commitSave(plan, temporary, error))
            return false;
        timer.step("save: commit");
    }
    rememberSavedState(plan);
    timer.step("save: remember state");
    filesLeftOutBySave_ = std::move(plan.leftOut);
    if (plan.archiveForks.size() == plan.archiveOrder.size()) {
        StoredForksByPath forks;
        for (std::size_t k = 0; k < plan.archiveOrder.size(); ++k)
            forks[plan.entries[plan.archiveOrder[k]].relative] = plan.archiveForks[k];
        savedForks_ = std::move(forks);
    }
    isDirty_ = false;
    return true;
}

bool PackrillDocument::gatherSave(int compressionFormat, SavePlan &plan, Error *error) const
{
    PhaseTimer timer;
    auto target
        = checkedSaveTarget(originalURL_, readOnly_, compressionFormat, archiveInSituPath_, error);
    if (!target)
        return false;
    auto scan = scanWholeMirror(archiveInSituPath_, *target, error);
    if (!scan)
        return false;
    timer.step("gather: walk");
    std::uint64_t totalBytes = 0;
    auto entries = entriesInArchiveOrder(archiveInSituPath_, *scan, totalBytes);
    timer.step("gather: entries");
    auto folder = writableFolderOf(*target, error);
    if (!folder)
        return false;
    plan.target = std::move(*target);
    plan.folder = std::move(*folder);
    plan.compressionFormat = compressionFormat;
    plan.entries = std::move(entries);
    plan.totalBytes = totalBytes;
    findKeptRecords(archiveInSituPath_, plan);
    timer.step("gather: state");
    return true;
}

bool PackrillDocument::buildSavedArchive(SavePlan &plan, const TemporaryArchive &temporary,
    const save::SaveGuard &guard, Error *error) const
{
    switch (updateInPlace(plan, temporary, guard, error)) {
    case InPlaceUpdate::Done:
        return true;
    case InPlaceUpdate::Failed:
        return false;
    case InPlaceUpdate::NotPossible:
        break;
    }
    // Rebuilt, a record whose attributes alone changed is written anew like any other.
    for (SaveEntry &entry : plan.entries)
        entry.headerOrdinal.reset();
    PhaseTimer timer;
    const std::filesystem::path &target = plan.target;
    std::error_code ec;
    // The new archive is built in a copy of the old one (see openWorkingArchive); the original
    // stays untouched until the commit.
    const bool fromCopy = std::filesystem::is_regular_file(target, ec);
    // With nothing of the old archive to keep but perhaps its creation date, the records are
    // written in parts on several threads when that pays.
    const auto created = fromCopy ? archive::plainArchiveCreationDate(target) : std::nullopt;
    if (const std::size_t parts = save::partsForRebuild(plan);
        parts > 1 && (!fromCopy || created)) {
        if (const auto folder = WorkArea::uniqueDirectoryInApplicationWorkDirectory())
            return buildSavedArchiveInParts(plan, temporary, *folder, parts, created, error);
    }
    if (fromCopy) {
        if (!copyForRebuild(target, temporary, error))
            return false;
        timer.step("build: copy");
    }
    auto archive = openWorkingArchive(plan, temporary, fromCopy, error);
    if (!archive)
        return false;
    // A large fork is one stream NufxLib would compress on one thread.
    archive->compressLargeForksInPieces(platform::usableCores());
    timer.step("build: keep");
    putKeptRecordsFirst(plan);
    std::vector<save::WrittenRecord> writtenRecords; // what the read-back must find
    if (!addRecordsFromFiles(plan, *archive, writtenRecords, error))
        return false;
    timer.step("build: add");
    // NufxLib neither writes nor reads an archive without records: saving an empty mirror would
    // destroy the archive, so it is refused and the old file stays.
    if (plan.recordsAdded + plan.recordsKept == 0) {
        setError(error,
            saveError(
                target, "It holds no files, and an archive without records cannot be written"));
        return false;
    }
    Error archiveError;
    if (!archive->flush(&archiveError)) {
        setError(error,
            cancelRequested() ? cancelledSave(target) : saveError(target, archiveError.message()));
        return false;
    }
    archive.reset(); // closes the archive: the file is complete
    timer.step("build: flush");
    if (!std::filesystem::is_regular_file(temporary.path(), ec)) {
        setError(error, saveError(target, "The library wrote no archive"));
        return false;
    }
    if (const auto problem
        = readBackSaved(plan, temporary.path(), plan.recordsKept, writtenRecords)) {
        setError(error, saveError(target, *problem));
        return false;
    }
    timer.step("build: read back");
    return true;
}

bool PackrillDocument::buildSavedArchiveInParts(SavePlan &plan, const TemporaryArchive &temporary,
    const std::filesystem::path &folder, std::size_t parts,
    const std::optional<std::array<std::uint8_t, 8>> &creationDate, Error *error) const
{
    PhaseTimer timer;
    const std::filesystem::path &target = plan.target;
    save::AddedRecords added;
    std::string why;
    const auto outcome = save::buildInParts(
        plan, temporary.path(), folder, parts, creationDate, cancel_, progress_, added, &why);
    plan.archiveOrder = added.order;
    plan.recordsKept = 0;
    plan.recordsAdded = added.order.size();
    plan.leftOut.insert(plan.leftOut.end(), added.leftOut.begin(), added.leftOut.end());
    timer.step("build: in parts");
    switch (outcome) {
    case save::PartsOutcome::Cancelled:
        setError(error, cancelledSave(target));
        return false;
    case save::PartsOutcome::Failed:
        setError(error,
            saveError(target,
                added.failures.empty() ? why : save::addFailureReason(target, added.failures)));
        return false;
    case save::PartsOutcome::Built:
        break;
    }
    if (plan.recordsAdded == 0) {
        setError(error,
            saveError(
                target, "It holds no files, and an archive without records cannot be written"));
        return false;
    }
    if (const auto problem = readBackSaved(plan, temporary.path(), 0, added.written)) {
        setError(error, saveError(target, *problem));
        return false;
    }
    timer.step("build: read back");
    return true;
}

std::unique_ptr<archive::PackrillArchive> PackrillDocument::openWorkingArchive(
    SavePlan &plan, const TemporaryArchive &temporary, bool fromCopy, Error *error) const
{
    Error archiveError;
    std::unique_ptr<archive::PackrillArchive> archive;
    if (fromCopy) {
        archive = archive::PackrillArchive::create(temporary.path(), &archiveError);
        if (archive && !keepUntouchedRecords(plan, *archive))
            archive.reset();
        if (!archive) {
            Log::line("Rebuilding " + plan.target.string() + " afresh: " + archiveError.message());
            temporary.discard();
        }
    }
    if (!archive) {
        for (SaveEntry &entry : plan.entries)
            entry.keptOrdinal.reset();
        archive = archive::PackrillArchive::create(temporary.path(), &archiveError);
    }
    if (!archive || !archive->setCompression(plan.compressionFormat, &archiveError)) {
        setError(error, saveError(plan.target, archiveError.message()));
        return nullptr;
    }
    archive->setAbortFlag(cancel_);
    return archive;
}

InPlaceUpdate PackrillDocument::updateInPlace(SavePlan &plan, const TemporaryArchive &temporary,
    const save::SaveGuard &guard, Error *error) const
{
    if (!fitsInPlace(plan) || !std::filesystem::is_regular_file(plan.target))
        return InPlaceUpdate::NotPossible;
    const auto header = std::find_if(plan.entries.begin(), plan.entries.end(),
        [](const SaveEntry &entry) { return entry.headerOrdinal.has_value(); });
    if (const auto done = header == plan.entries.end()
            ? appendInPlace(plan, temporary, guard, error)
            : rewriteHeaderInPlace(plan, std::size_t(header - plan.entries.begin()), guard, error);
        done != InPlaceUpdate::NotPossible)
        return done;
    PhaseTimer timer;
    auto opened = openForUpdateInPlace(plan, temporary.path());
    if (!opened)
        return InPlaceUpdate::NotPossible;
    InPlaceArchive archive(std::move(opened));
    OverwrittenBytes before(plan.target);
    if (!before.keep(0, kMasterHeaderSize))
        return InPlaceUpdate::NotPossible;
    if (const auto header = rewriteChangedHeader(plan, *archive, before, error);
        header != InPlaceUpdate::Done)
        return header;
    archive->setAbortFlag(cancel_);
    timer.step("in place: records");
    std::vector<save::WrittenRecord> written;
    if (!addRecordsFromFiles(plan, *archive, written, error))
        return InPlaceUpdate::Failed;
    timer.step("in place: add");
    if (!flushInPlace(plan, guard, archive, before, cancel_, error))
        return InPlaceUpdate::Failed;
    timer.step("in place: flush");
    if (const auto problem = readBackSaved(plan, plan.target, plan.sourceRecordCount, written)) {
        before.restore();
        setError(error, saveError(plan.target, *problem));
        return InPlaceUpdate::Failed;
    }
    timer.step("in place: read back");
    plan.updatedInPlace = true;
    return InPlaceUpdate::Done;
}

InPlaceUpdate PackrillDocument::rewriteHeaderInPlace(
    SavePlan &plan, std::size_t changed, const save::SaveGuard &guard, Error *error) const
{
    const std::filesystem::path &target = plan.target;
    if (plan.sourceRecordCount > UINT32_MAX)
        return InPlaceUpdate::NotPossible;
    const auto count = static_cast<std::uint32_t>(plan.sourceRecordCount);
    PhaseTimer timer;
    const SaveEntry &entry = plan.entries[changed];
    const PreparedRecord record = prepare(entry, false);
    std::optional<archive::RecordComment> comment;
    if (record.comment)
        comment = archive::RecordComment { record.comment->text, record.comment->allocatedSize };
    archive::PackrillArchive::HeaderRewrite rewrite;
    if (record.skip || !record.failure.empty()
        || archive::PackrillArchive::planAttributeRewrite(
               target, count, *entry.headerOrdinal, record.item, comment, rewrite)
            != archive::PackrillArchive::AttributeUpdate::Updated)
        return InPlaceUpdate::NotPossible;
    OverwrittenBytes before(target);
    if (!before.keep(rewrite.offset, static_cast<std::uint32_t>(rewrite.before.size()))
        || !before.keep(0, kMasterHeaderSize))
        return InPlaceUpdate::NotPossible;
    timer.step("in place: header");
    OpenState source;
    source.archive = *plan.sourceArchive;
    if (!guard.archiveUnchanged() || !archiveMatches(source, target)) {
        setError(error, saveError(target, "Another program changed the archive during this save"));
        return InPlaceUpdate::Failed;
    }
    if (cancelled(cancel_)) {
        setError(error, cancelledSave(target));
        return InPlaceUpdate::Failed;
    }
    // The record's header first, then the master header: each write leaves a whole archive.
    const bool written
        = before.write(rewrite.offset, rewrite.after) && before.write(0, rewrite.masterAfter);
    if (!written || cancelled(cancel_) || !before.sync()) {
        const std::string why = std::strerror(errno);
        before.restore();
        setError(error,
            cancelled(cancel_) ? cancelledSave(target)
                               : saveError(target, "It could not be written to disk: " + why));
        return InPlaceUpdate::Failed;
    }
    timer.step("in place: write");
    plan.archiveOrder.assign(count, 0);
    plan.archiveFormats.assign(count, 0);
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const auto &e = plan.entries[i];
        if (const auto ordinal = e.keptOrdinal ? e.keptOrdinal : e.headerOrdinal) {
            plan.archiveOrder[*ordinal] = i;
            plan.archiveFormats[*ordinal] = e.keptFormats;
        }
    }
    plan.recordsKept = count - 1;
    plan.recordsAdded = 0;
    // How every record is stored stays what the document knows of it.
    std::vector<StoredForks> stored;
    stored.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const auto known = storedForks_.find(plan.entries[plan.archiveOrder[k]].relative);
        if (known == storedForks_.end())
            break;
        stored.push_back(known->second);
    }
    if (stored.size() == count)
        plan.archiveForks = std::move(stored);
    plan.updatedInPlace = true;
    return InPlaceUpdate::Done;
}

InPlaceUpdate PackrillDocument::appendInPlace(SavePlan &plan, const TemporaryArchive &temporary,
    const save::SaveGuard &guard, Error *error) const
{
    const std::filesystem::path &target = plan.target;
    if (plan.sourceRecordCount > UINT32_MAX)
        return InPlaceUpdate::NotPossible;
    const auto count = static_cast<std::uint32_t>(plan.sourceRecordCount);
    OverwrittenBytes before(target);
    if (!archive::isPlainArchiveOf(target, count) || !before.keep(0, kMasterHeaderSize))
        return InPlaceUpdate::NotPossible;
    PhaseTimer timer;
    // Every record of the archive is kept in its place (fitsInPlace).
    plan.archiveOrder.assign(count, 0);
    plan.archiveFormats.assign(count, 0);
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        if (const auto ordinal = plan.entries[i].keptOrdinal) {
            plan.archiveOrder[*ordinal] = i;
            plan.archiveFormats[*ordinal] = plan.entries[i].keptFormats;
        }
    }
    plan.recordsKept = count;
    std::vector<save::WrittenRecord> written;
    {
        Error archiveError;
        auto part = archive::PackrillArchive::createInOneFile(temporary.path(), &archiveError);
        if (!part || !part->setCompression(plan.compressionFormat, &archiveError)) {
            setError(error, saveError(target, archiveError.message()));
            return InPlaceUpdate::Failed;
        }
        part->setAbortFlag(cancel_);
        if (!addRecordsFromFiles(plan, *part, written, error))
            return InPlaceUpdate::Failed;
        if (cancelled(cancel_)) {
            setError(error, cancelledSave(target));
            return InPlaceUpdate::Failed;
        }
        if (plan.recordsAdded > 0 && !part->flush(&archiveError)) {
            setError(error,
                cancelRequested() ? cancelledSave(target)
                                  : saveError(target, archiveError.message()));
            return InPlaceUpdate::Failed;
        }
        if (plan.recordsAdded == 0)
            part->discardPendingChanges(); // files without attributes only: nothing changes
    }
    timer.step("in place: new records");
    std::vector<std::uint16_t> formats;
    std::vector<StoredForks> forks;
    if (plan.recordsAdded > 0) {
        if (const auto problem
            = save::readBackProblem(temporary.path(), written, &formats, &forks)) {
            setError(error, saveError(target, *problem));
            return InPlaceUpdate::Failed;
        }
        timer.step("in place: read back");
        OpenState source;
        source.archive = *plan.sourceArchive;
        if (!guard.archiveUnchanged() || !archiveMatches(source, target)) {
            setError(
                error, saveError(target, "Another program changed the archive during this save"));
            return InPlaceUpdate::Failed;
        }
        if (cancelled(cancel_)) {
            setError(error, cancelledSave(target));
            return InPlaceUpdate::Failed;
        }
        std::string why;
        const bool appended = archive::appendArchivePart(target, count,
            { temporary.path(), static_cast<std::uint32_t>(plan.recordsAdded) }, &why);
        if (!appended || cancelled(cancel_) || !before.sync()) {
            if (appended)
                why = std::strerror(errno);
            before.restore();
            setError(error,
                cancelled(cancel_) ? cancelledSave(target)
                                   : saveError(target, "It could not be written to disk: " + why));
            return InPlaceUpdate::Failed;
        }
        timer.step("in place: append");
    }
    plan.archiveFormats.insert(plan.archiveFormats.end(), formats.begin(), formats.end());
    // How the kept records are stored is what the document already knows of them.
    std::vector<StoredForks> stored;
    stored.reserve(plan.archiveOrder.size());
    for (std::size_t k = 0; k < count; ++k) {
        const auto known = storedForks_.find(plan.entries[plan.archiveOrder[k]].relative);
        if (known == storedForks_.end())
            break;
        stored.push_back(known->second);
    }
    stored.insert(stored.end(), forks.begin(), forks.end());
    if (stored.size() == plan.archiveOrder.size())
        plan.archiveForks = std::move(stored);
    plan.updatedInPlace = true;
    return InPlaceUpdate::Done;
}

bool PackrillDocument::addRecordsFromFiles(SavePlan &plan, archive::PackrillArchive &archive,
    std::vector<save::WrittenRecord> &written, Error *error) const
{
    const std::filesystem::path &target = plan.target;
    // Half the progress for reading the records, half for the library writing them (in the
    // flush that follows).
    const std::size_t entries = plan.entries.size();
    if (progress_)
        archive.setFlushProgress([this, entries, stored = std::make_shared<std::size_t>(0)] {
            progress_(entries + std::min(++*stored, entries), 2 * entries);
        });
    save::AddedRecords added;
    // A record copied as it is, or whose header alone is rewritten, needs no reading: with
    // every record kept no reader is started.
    std::vector<std::size_t> toWrite;
    for (std::size_t i = 0; i < entries; ++i) {
        if (!plan.entries[i].keptOrdinal && !plan.entries[i].headerOrdinal)
            toWrite.push_back(i);
    }
    std::optional<SavePrefetcher> prefetcher;
    if (!toWrite.empty())
        prefetcher.emplace(plan.entries, toWrite);
    for (std::size_t k = 0; k < toWrite.size(); ++k) {
        if (cancelRequested()) {
            setError(error, cancelledSave(target));
            return false;
        }
        const std::size_t i = toWrite[k];
        PreparedRecord record = prefetcher->take(k);
        if (progress_)
            progress_(i + 1, 2 * entries);
        save::addPreparedRecord(archive, i, plan.entries[i], record, added);
    }
    if (progress_ && toWrite.size() < entries)
        progress_(entries, 2 * entries);
    plan.recordsAdded = added.order.size();
    plan.archiveOrder.insert(plan.archiveOrder.end(), added.order.begin(), added.order.end());
    plan.leftOut.insert(plan.leftOut.end(), added.leftOut.begin(), added.leftOut.end());
    written.insert(written.end(), added.written.begin(), added.written.end());
    if (!added.failures.empty()) {
        setError(error, saveError(target, save::addFailureReason(target, added.failures)));
        return false;
    }
    return true;
}

bool PackrillDocument::keepUntouchedRecords(SavePlan &plan, archive::PackrillArchive &archive) const
{
    Error error;
    std::vector<std::uint32_t> keep;
    const bool any = std::any_of(plan.entries.begin(), plan.entries.end(),
        [](const SaveEntry &entry) { return entry.keptOrdinal.has_value(); });
    if (any && archive.readArchive(&error)
        && archive.recordIndexes().size() == plan.sourceRecordCount) {
        for (const SaveEntry &entry : plan.entries) {
            if (entry.keptOrdinal)
                keep.push_back(archive.recordIndexes()[*entry.keptOrdinal]);
        }
    } else {
        for (SaveEntry &entry : plan.entries)
            entry.keptOrdinal.reset();
    }
    if (keep.empty())
        return archive.deleteAllRecords(&error);
    return archive.deleteRecordsExcept(keep, &error);
}

void PackrillDocument::adoptSavedForks()
{
    if (savedForks_) {
        storedForks_ = std::move(*savedForks_);
        savedForks_.reset();
    }
}

void PackrillDocument::rememberSavedState(const SavePlan &plan) const
{
    const std::filesystem::path mirror(archiveInSituPath_);
    removeOpenState(mirror);
    const auto archiveStamp = targetStamp(plan.target);
    if (!archiveStamp || plan.archiveFormats.size() != plan.archiveOrder.size())
        return;
    OpenState state;
    state.archive = *archiveStamp;
    state.recordCount = plan.archiveOrder.size();
    state.records.reserve(plan.archiveOrder.size());
    for (std::size_t k = 0; k < plan.archiveOrder.size(); ++k) {
        // The stamp from before the file was read: a change made to it while the save ran
        // makes it differ, and the next save writes the record anew.
        const SaveEntry &entry = plan.entries[plan.archiveOrder[k]];
        state.records[entry.relative] = { k, entry.stamp, plan.archiveFormats[k], entry.digest };
    }
    writeOpenState(mirror, state);
}

bool PackrillDocument::commitSave(
    const SavePlan &plan, TemporaryArchive &temporary, Error *error) const
{
    const std::filesystem::path &target = plan.target;
    if (cancelRequested()) {
        setError(error, cancelledSave(target));
        return false;
    }
    struct stat original { };
    if (::stat(target.c_str(), &original) == 0) {
        ::chmod(temporary.path().c_str(), original.st_mode & 07777);
        if (!save::keepArchiveFileAttributes(target, temporary.path()))
            Log::line("Some extended attributes of " + target.string() + " could not be kept");
    }
    if (!syncPath(temporary.path(), false)) {
        setError(error,
            saveError(target,
                "The new archive could not be written to disk: "
                    + std::string(std::strerror(errno))));
        return false;
    }
    // rename() replaces the original in one step: a reader sees the old or the new archive.
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        setError(error, saveError(target, "The new archive could not replace the old one: " + why));
        return false;
    }
    temporary.committed();
    syncPath(plan.folder, true);
    return true;
}

} // namespace quillane::document
