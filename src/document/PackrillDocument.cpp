// SPDX-License-Identifier: Apache-2.0
#include "document/PackrillDocument.h"

#include "base/PhaseTiming.h"

#include "archive/PackrillArchive.h"
#include "archive/salvage/ArchiveSalvage.h"
#include "core/tree/KeptProdosTypes.h"
#include "document/ArchiveNames.h"
#include "document/DiskImageEntries.h"
#include "document/Log.h"
#include "document/MirrorAttributes.h"
#include "document/MirrorNames.h"
#include "document/MirrorPlan.h"
#include "document/MirrorWriter.h"
#include "document/OpenLimits.h"
#include "document/OpenState.h"
#include "document/RecordWorkers.h"
#include "document/WorkArea.h"
#include "document/save/MirrorReach.h"
#include "document/save/SaveGuard.h"
#include "platform/FileAttributes.h"
#include "platform/FileOperations.h"
#include "platform/UsableCores.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace quillane::document {

namespace {

std::string withTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// Visible entries, a folder before its contents, each folder's members in name order so that
// a walk gives the same order every time.
void walk(const std::filesystem::path &folder, std::vector<std::filesystem::path> &out)
{
    std::error_code ec;
    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
        [](const auto &a, const auto &b) { return a.path().filename() < b.path().filename(); });
    for (const auto &entry : entries) {
        const std::string name = entry.path().filename().string();
        const bool isFolder = entry.is_directory(ec) && !entry.is_symlink(ec);
        if (platform::isEntryName(name))
            out.push_back(entry.path());
        if (isFolder)
            walk(entry.path(), out); // hidden folders are entered; their visible entries count
    }
}

Error cancelledOpen()
{
    return { kCocoaErrorDomain, kUserCancelledError, "The opening was cancelled.",
        "It was stopped before every record was in the work folder.", {}, { "OK" } };
}

// What a save needs to copy untouched records: every mirror file's stamp as written (taken
// by the thread that wrote it, after its last change; by record).
// Records in rewrite (renamed as they opened) are left out: a save writes them anew.
bool writeOpenStateAfterOpen(const std::filesystem::path &mirror,
    const archive::PackrillArchive &archive, const std::vector<core::PackrillArchiveItem> &items,
    const std::vector<std::string> &order, const std::set<std::string> &rewrite,
    const std::vector<std::optional<core::ContentDigest>> &digests,
    const std::vector<std::optional<MirrorStamp>> &stamps)
{
    const auto archiveStamp = targetStamp(archive.pathName());
    if (!archiveStamp || order.size() != items.size())
        return false;
    OpenState state;
    state.archive = *archiveStamp;
    state.recordCount = items.size();
    state.records.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (rewrite.count(order[i]))
            continue;
        const auto &stamp = i < stamps.size() ? stamps[i] : std::nullopt;
        if (!stamp)
            return false;
        state.records[order[i]] = { i, *stamp, items[i].forkThreadFormats,
            i < digests.size() ? digests[i] : std::nullopt };
    }
    return writeOpenState(mirror, state);
}

} // namespace

namespace {

// What the handles' threads wrote, by record position: each file's forks as written (for
// the save to tell an attribute edit from a new content) and its stamp right after.
struct WrittenMirror {
    std::vector<std::optional<core::ContentDigest>> digests;
    std::vector<std::optional<MirrorStamp>> stamps;
    bool stopped = false; // by a cancel
};

// Every record's file written on the handles' threads, its data fork expanded straight into
// it; the rest of its file completed from its header there. prepare runs first (while the
// further handles open), and plan is what it made. What could not be written goes into
// problems.
WrittenMirror writeMirrorRecords(archive::PackrillArchive &archive,
    const std::vector<core::PackrillArchiveItem> &items, const std::filesystem::path &mirror,
    std::optional<MirrorPlan> &plan, const std::function<bool()> &prepare,
    const std::atomic<bool> *cancel, const PackrillDocument::ProgressHandler &progress,
    std::vector<std::string> &problems)
{
    WrittenMirror written;
    written.digests.resize(items.size());
    written.stamps.resize(items.size()); // one writer per slot
    std::mutex mutex;
    std::atomic<bool> stopped = false;
    std::atomic<std::size_t> done = 0;
    std::string handleProblem;
    const bool allRead = RecordWorkers::run(
        archive, items,
        [&](archive::PackrillArchive &handle, const core::PackrillArchiveItem &item,
            std::size_t position) {
            if (cancel && cancel->load()) {
                stopped = true;
                return false;
            }
            if (plan->files[position]) {
                // A cancel also stops the expansion of one long fork part-way.
                if (cancel)
                    handle.setAbortFlag(cancel);
                MirrorFile file = std::move(*plan->files[position]);
                completeMirrorFile(mirror, item, file);
                core::ContentDigest digest;
                std::optional<MirrorStamp> stamp;
                if (auto problem = writeMirrorFile(handle, item, file, &digest, &stamp)) {
                    std::lock_guard lock(mutex);
                    problems.push_back(std::move(*problem));
                } else {
                    written.digests[position] = digest;
                    written.stamps[position] = stamp;
                }
            }
            if (progress)
                progress(++done, items.size());
            return true;
        },
        &handleProblem, prepare);
    if (!allRead)
        problems.push_back(handleProblem);
    written.stopped = stopped;
    return written;
}

// The files of records that hold more data threads than a file can keep, with their counts.
std::vector<std::pair<std::filesystem::path, std::uint16_t>> filesWithExtraDataThreads(
    const std::filesystem::path &mirror, const std::vector<core::PackrillArchiveItem> &items,
    const MirrorPlan &plan)
{
    std::vector<std::pair<std::filesystem::path, std::uint16_t>> files;
    for (std::size_t i = 0; i < items.size() && i < plan.files.size(); ++i) {
        if (plan.files[i] && items[i].extraDataThreads > 0)
            files.emplace_back(mirror / plan.files[i]->relativePath, items[i].extraDataThreads);
    }
    return files;
}

// What an open makes of the plan alone, on a thread of its own beside the writers where
// there are cores for it: the display records in walk order, the stored forks by path, and
// the tree those records give. Not done when a cancel stopped it.
struct PlannedTree {
    std::vector<core::NUTreeRecord> records;
    StoredForksByPath storedForks;
    std::optional<core::TreeRoots> roots; // none unless asked for
    bool done = false;
};

PlannedTree treeOfPlan(const std::vector<core::PackrillArchiveItem> &items, const MirrorPlan &plan,
    bool withTree, const std::atomic<bool> *cancel)
{
    PlannedTree tree;
    auto records = displayRecords(items, plan, cancel);
    if (!records)
        return tree;
    tree.storedForks.reserve(plan.order.size());
    for (std::size_t k = 0; k < plan.order.size(); ++k)
        tree.storedForks.emplace(plan.order[k], storedForksOf(items[plan.positions[k]]));
    if (cancel && cancel->load())
        return tree;
    if (withTree) {
        auto roots = core::NUTree::buildFromRecords(*records);
        tree.roots = roots ? std::move(*roots) : core::TreeRoots();
    }
    tree.records = std::move(*records);
    tree.done = true;
    return tree;
}

// Marked before the open state is taken, so that the marks count as part of the files.
void markExtraDataThreads(const std::filesystem::path &mirror,
    const std::vector<std::pair<std::filesystem::path, std::uint16_t>> &extraThreads,
    const std::vector<core::PackrillArchiveItem> &items, const std::vector<std::string> &order,
    std::vector<std::optional<MirrorStamp>> &stamps, std::vector<std::string> &problems)
{
    for (const auto &[file, count] : extraThreads) {
        const std::string text = std::to_string(count);
        Log::line("The record at " + file.string() + " holds " + text
            + " more data thread(s) than a file can keep (a second data fork); only its first "
              "data fork is shown, and a save keeps the record only while it is unchanged");
        if (!platform::setExtendedAttribute(file, kExtraDataThreadsAttribute,
                std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size())))
            problems.push_back("\u201C" + file.string()
                + "\u201D: the mark of its second data thread could not be kept");
    }
    for (std::size_t i = 0; i < items.size() && i < order.size() && !extraThreads.empty(); ++i) {
        if (items[i].extraDataThreads > 0 && stamps[i])
            stamps[i] = mirrorStamp(mirror / order[i]); // marked since
    }
}

// The record order and what a save needs to copy untouched records, kept only for a mirror
// written whole (without them every record is rebuilt on saving).
void keepRecordOrder(const std::filesystem::path &mirror, const MirrorPlan &plan, bool whole)
{
    if (whole && !writeRecordOrder(mirror, plan.order))
        Log::line("The record order of " + mirror.string() + " could not be kept");
}

void keepOpenState(const std::filesystem::path &mirror, const archive::PackrillArchive &archive,
    const std::vector<core::PackrillArchiveItem> &items, const MirrorPlan &plan,
    const WrittenMirror &written, bool whole)
{
    removeOpenState(mirror);
    if (whole
        && !writeOpenStateAfterOpen(
            mirror, archive, items, plan.order, plan.rewrite, written.digests, written.stamps))
        Log::line("Every record of " + mirror.string() + " will be rebuilt on saving");
}

Error incompleteOpen(
    const archive::PackrillArchive &archive, const std::vector<std::string> &problems)
{
    std::string reason;
    for (const auto &text : problems)
        reason += (reason.empty() ? "" : "; ") + text;
    return { kCocoaErrorDomain, kFileWriteUnknownError,
        "The archive \u201C" + std::filesystem::path(archive.pathName()).filename().string()
            + "\u201D could not be opened completely",
        reason, "The archive may be damaged.", { "OK" } };
}

} // namespace

PackrillDocument::PackrillDocument()
    : diskImages_(std::make_unique<DiskImageEntries>())
{
    if (auto mirror = WorkArea::uniqueDirectoryInApplicationWorkDirectory()) {
        archiveInSituPath_ = withTrailingSlash(mirror->string());
        ownsMirror_ = true;
    }
}

PackrillDocument::PackrillDocument(const std::filesystem::path &mirror)
    : diskImages_(std::make_unique<DiskImageEntries>())
    , archiveInSituPath_(
          withTrailingSlash(std::filesystem::absolute(mirror).lexically_normal().string()))
{
}

PackrillDocument::~PackrillDocument()
{
    if (ownsMirror_)
        WorkArea::removeWorkDirectory(mirrorFolder());
}

void PackrillDocument::keepMirror()
{
    if (ownsMirror_)
        WorkArea::releaseWorkDirectory(mirrorFolder());
    ownsMirror_ = false;
}

std::filesystem::path PackrillDocument::mirrorFolder() const
{
    return std::filesystem::path(archiveInSituPath_).parent_path();
}

namespace {

// Why url cannot be opened as an archive at all: it is missing or a folder.
std::optional<Error> refusalToOpen(const std::filesystem::path &url)
{
    std::error_code ec;
    if (!std::filesystem::exists(url, ec))
        return Error { kCocoaErrorDomain, 260,
            "The file \u201C" + url.filename().string()
                + "\u201D couldn\u2019t be opened because there is no such file.",
            "No such file: " + url.string(), {}, { "OK" } };
    if (std::filesystem::is_directory(url, ec))
        return Error { kCocoaErrorDomain, 256,
            "The file \u201C" + url.filename().string() + "\u201D couldn\u2019t be opened.",
            url.string() + " is a folder, not an archive", {}, { "OK" } };
    return std::nullopt;
}

Error noWorkFolder()
{
    return { kCocoaErrorDomain, kFileWriteUnknownError, "The archive could not be opened.",
        "No work folder could be made in " + WorkArea::applicationWorkDirectory().string(), {},
        { "OK" } };
}

// The record headers and the items they describe; nothing when NufxLib cannot read them.
std::optional<std::vector<core::PackrillArchiveItem>> readRecordList(
    archive::PackrillArchive &archive, PhaseTimer &timer, Error *error)
{
    if (!archive.readArchive(error))
        return std::nullopt;
    timer.step("open: read the record headers");
    auto items = archive.items(error);
    if (items)
        timer.step("open: items");
    return items;
}

} // namespace

bool PackrillDocument::readFromURL(const std::filesystem::path &url, Error *error)
{
    allFileEntries_.reset(); // until this open has written its files
    if (auto refused = refusalToOpen(url)) {
        setError(error, *refused);
        return false;
    }
    // An archive that cannot be rewritten is opened all the same, read-only.
    const bool readOnly = archiveFileIsReadOnly(url);
    if (!hasMirror()) {
        setError(error, noWorkFolder());
        return false;
    }
    save::removeStaleWorkFiles(url); // of saves of it that were killed
    PhaseTimer timer;
    // Reading needs no write access, and leaves nothing beside the archive if we are stopped.
    auto archive = archive::PackrillArchive::openReadOnly(url, error);
    if (!archive)
        return readDamagedArchive(url, error);
    originalURL_ = url;
    isDirty_ = false;
    readOnly_ = readOnly;
    auto items = readRecordList(*archive, timer, error);
    if (!items)
        return readDamagedArchive(url, error);
    // NufxLib reads only the first of archives joined in one file: such a file opens as a
    // damaged one does, with the records of every archive in it, read-only.
    if (archive::salvage::ArchiveSalvage::holdsJoinedArchives(url)
        && readDamagedArchive(url, error))
        return true;
    if (auto full = roomForMirror(url, mirrorFolder(), expandedSizeOf(*items))) {
        setError(error, *full);
        return false;
    }
    timer.step("open: room check");
    switch (writeWholeMirror(url, archive, *items, error)) {
    case MirrorOutcome::Written:
        break;
    case MirrorOutcome::Stopped:
        return false;
    case MirrorOutcome::Failed:
        return readDamagedArchive(url, error);
    }
    timer.step("open: mirror written");
    if (!adoptWrittenRecords(items->size(), timer) || cancelRequested())
        return stopLateInOpen(error);
    return true;
}

PackrillDocument::MirrorOutcome PackrillDocument::writeWholeMirror(const std::filesystem::path &url,
    std::unique_ptr<archive::PackrillArchive> &archive,
    const std::vector<core::PackrillArchiveItem> &items, Error *error)
{
    bool written = false;
    try {
        written = writeMirror(*archive, items, true, error);
    } catch (const std::bad_alloc &) {
        clearMirror(); // running out of memory is no damage: no salvage either
        setError(error, outOfMemoryOpening(url));
        return MirrorOutcome::Stopped;
    }
    if (written)
        return MirrorOutcome::Written;
    // Stopped by the user: nothing is damaged, and nothing more is to be read. The user waits
    // for the dialog to go, so the files go in the background.
    const bool stopped = cancelRequested();
    if (stopped)
        emptyMirror();
    else
        clearMirror();
    archive.reset();
    return stopped ? MirrorOutcome::Stopped : MirrorOutcome::Failed;
}

bool PackrillDocument::adoptWrittenRecords(std::size_t total, PhaseTimer &timer)
{
    if (!stillWanted(total))
        return false;
    // The same tree a walk of the mirror gives, from what was just written (made while it was
    // written where there were cores for it).
    arrayOfRootObjects_.clear();
    if (writtenTree_)
        arrayOfRootObjects_ = std::move(*writtenTree_);
    else if (auto roots = core::NUTree::buildFromRecords(writtenRecords_))
        arrayOfRootObjects_ = std::move(*roots);
    writtenTree_.reset();
    if (!stillWanted(total))
        return false;
    attachDiskImages();
    timer.step("open: tree");
    if (!stillWanted(total))
        return false;
    // And the window's list of every file, as readFileEntries would read it from the mirror.
    std::vector<core::NUTreeRecord> entries = std::move(writtenRecords_);
    writtenRecords_.clear();
    for (auto &record : diskImages_->fileRecords())
        entries.push_back(std::move(record));
    allFileEntries_ = std::move(entries);
    return true;
}

bool PackrillDocument::stillWanted(std::size_t total) const
{
    if (cancelRequested())
        return false;
    if (progress_)
        progress_(total, total);
    return !cancelRequested();
}

bool PackrillDocument::stopLateInOpen(Error *error)
{
    emptyMirror();
    writtenRecords_.clear();
    writtenTree_.reset();
    allFileEntries_.reset();
    diskImages_ = std::make_unique<DiskImageEntries>(); // with the files it wrote
    setError(error, cancelledOpen());
    return false;
}

void PackrillDocument::emptyMirror()
{
    if (!ownsMirror_ || !WorkArea::emptyWorkDirectoryInBackground(mirrorFolder()))
        clearMirror();
    arrayOfRootObjects_.clear();
}

void PackrillDocument::removeMirrorInBackground()
{
    if (!ownsMirror_)
        return;
    WorkArea::removeWorkDirectoryInBackground(mirrorFolder());
    ownsMirror_ = false;
}

bool PackrillDocument::createArchiveInSituWithItems(archive::PackrillArchive &archive,
    const std::vector<core::PackrillArchiveItem> &items, Error *error)
{
    return writeMirror(archive, items, false, error);
}

bool PackrillDocument::writeMirror(archive::PackrillArchive &archive,
    const std::vector<core::PackrillArchiveItem> &items, bool withTree, Error *error)
{
    writtenTree_.reset();
    storedForks_.clear();
    const std::filesystem::path mirror(archiveInSituPath_);
    std::error_code ec;
    if (!std::filesystem::is_directory(mirror, ec)) {
        setError(error,
            { kCocoaErrorDomain, kFileWriteUnknownError, "The archive could not be opened.",
                "The work folder " + archiveInSituPath_ + " is missing", {}, { "OK" } });
        return false;
    }
    PhaseTimer timer;
    std::optional<MirrorPlan> plan;
    std::vector<std::string> problems;
    std::vector<std::pair<std::filesystem::path, std::uint16_t>> extraThreads;
    // With a core to spare, the tree is made while the files are written.
    const bool beside = platform::usableCores() > 1;
    PlannedTree tree;
    bool begun = false; // the writing
    std::thread treeThread;
    struct Joined {
        std::thread &thread;
        ~Joined()
        {
            if (thread.joinable())
                thread.join();
        }
    } joined { treeThread };
    const auto prepare = [&] {
        plan = placeMirrorFiles(mirror, items, cancel_, progress_);
        timer.step("open: plan");
        if (!plan)
            return false;
        problems = std::move(plan->problems);
        extraThreads = filesWithExtraDataThreads(mirror, items, *plan);
        if (beside)
            treeThread = std::thread([&] { tree = treeOfPlan(items, *plan, withTree, cancel_); });
        begun = !cancelRequested();
        return begun;
    };
    WrittenMirror written
        = writeMirrorRecords(archive, items, mirror, plan, prepare, cancel_, progress_, problems);
    timer.step("open: records written");
    const std::size_t total = items.size();
    if (!begun || written.stopped || !stillWanted(total)) {
        setError(error, cancelledOpen());
        return false;
    }
    markExtraDataThreads(mirror, extraThreads, items, plan->order, written.stamps, problems);
    const bool whole = problems.empty();
    if (!stillWanted(total)) {
        setError(error, cancelledOpen());
        return false;
    }
    keepRecordOrder(mirror, *plan, whole);
    if (!stillWanted(total)) {
        setError(error, cancelledOpen());
        return false;
    }
    keepOpenState(mirror, archive, items, *plan, written, whole);
    timer.step("open: record order and open state");
    if (treeThread.joinable())
        treeThread.join();
    else
        tree = treeOfPlan(items, *plan, false, cancel_);
    timer.step("open: display records");
    if (!tree.done) {
        setError(error, cancelledOpen());
        return false;
    }
    writtenRecords_ = std::move(tree.records);
    storedForks_ = std::move(tree.storedForks);
    writtenTree_ = std::move(tree.roots);
    if (!problems.empty()) {
        setError(error, incompleteOpen(archive, problems));
        return false;
    }
    return true;
}

std::optional<std::vector<std::filesystem::path>> PackrillDocument::absolutePathnamesOfItems() const
{
    std::error_code ec;
    if (archiveInSituPath_.empty() || !std::filesystem::is_directory(archiveInSituPath_, ec)) {
        Log::line("Archive-in-situ does not exists or is not a directory\n");
        return std::nullopt;
    }
    std::vector<std::filesystem::path> paths;
    walk(std::filesystem::path(archiveInSituPath_), paths);
    return paths;
}

std::vector<std::filesystem::path> PackrillDocument::absolutePathnamesAt(
    const std::filesystem::path &path) const
{
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return paths;
    if (platform::isEntryName(path.filename().string()))
        paths.push_back(path);
    if (std::filesystem::is_directory(status))
        walk(path, paths);
    return paths;
}

std::vector<core::NUTreeRecord> PackrillDocument::readFileEntries() const
{
    std::vector<core::NUTreeRecord> records;
    auto paths = absolutePathnamesOfItems();
    if (!paths)
        return records;
    for (const auto &path : *paths) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec) || std::filesystem::is_directory(path, ec))
            continue;
        if (auto record = core::NUTreeRecord::initWithPath(path, archiveInSituPath_))
            records.push_back(std::move(*record));
    }
    // Files inside disk images are found by the search too.
    for (auto &record : diskImages_->fileRecords())
        records.push_back(std::move(record));
    // A damaged archive's damaged records have no mirror file, but are files of the archive.
    if (damage_)
        records.insert(records.end(), damage_->rows.begin(), damage_->rows.end());
    return records;
}

void PackrillDocument::rebuildTree()
{
    arrayOfRootObjects_.clear();
    if (auto paths = absolutePathnamesOfItems()) {
        if (auto roots = core::NUTree::build(*paths, archiveInSituPath_))
            arrayOfRootObjects_ = std::move(*roots);
    }
    attachDiskImages();
}

void PackrillDocument::attachDiskImages()
{
    diskImages_->attach(arrayOfRootObjects_, archiveInSituPath_);
}

std::filesystem::path PackrillDocument::fileForPathName(const std::string &pathName)
{
    if (diskImages_->isInsideImage(pathName)) {
        Error error;
        if (auto file = diskImages_->fileForEntry(pathName, &error))
            return *file;
        if (!error.description.empty())
            Log::line(error.message());
        return std::filesystem::path(archiveInSituPath_) / ".quillane-no-such-entry";
    }
    return std::filesystem::path(archiveInSituPath_ + pathName);
}

void PackrillDocument::clearMirror()
{
    std::error_code ec;
    if (archiveInSituPath_.empty() || !std::filesystem::is_directory(archiveInSituPath_, ec))
        return;
    for (std::filesystem::directory_iterator it(archiveInSituPath_, ec), end; !ec && it != end;
         it.increment(ec))
        std::filesystem::remove_all(it->path(), ec);
    arrayOfRootObjects_.clear();
}

} // namespace quillane::document
