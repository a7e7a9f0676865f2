// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "core/item/PackrillArchiveItem.h"
#include "core/tree/NUTree.h"
#include "core/tree/NUTreeRecord.h"
#include "document/DamageReport.h"
#include "document/StoredForks.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillane {
class PhaseTimer;
}

namespace quillane::archive {
class PackrillArchive;
}

namespace quillane::document {

class DiskImageEntries;
struct SavePlan;
class TemporaryArchive;
enum class InPlaceUpdate;
namespace save {
class SaveGuard;
struct WrittenRecord;
} // namespace save

// One archive and its work mirror. Opening extracts every record into the mirror; the window
// edits only the mirror; saving builds a new archive from the mirror beside the original and
// replaces the original only when that archive is complete. No widgets: the window layer and
// quillane-tool drive it.
class PackrillDocument {
public:
    // A new document with a fresh, empty mirror in the work area (hasMirror() says whether one
    // could be made). The mirror is the document's: it goes with the document (once the window
    // has closed and its close-save has finished), unless keepMirror() hands it on.
    PackrillDocument();
    // A document over an existing mirror folder (saving a mirror made earlier); that folder is
    // never removed.
    explicit PackrillDocument(const std::filesystem::path &mirror);
    ~PackrillDocument();
    // The mirror outlives the document (quillane-tool open prints its path for later commands).
    void keepMirror();
    // The mirror goes now, without waiting: renamed aside and removed on a background thread
    // (see WorkArea::removeWorkDirectoryInBackground); the document no longer owns it. For a
    // window that closes; the document is of no further use for its mirror.
    void removeMirrorInBackground();
    PackrillDocument(const PackrillDocument &) = delete;
    PackrillDocument &operator=(const PackrillDocument &) = delete;

    bool hasMirror() const { return !archiveInSituPath_.empty(); }

    // Extracts the archive into the mirror and builds the tree. On failure the mirror is left
    // empty and the error says why; a damaged record fails the open rather than leaving a file
    // without its fork.
    bool readFromURL(const std::filesystem::path &url, Error *error = nullptr);

    // A damaged archive (one NufxLib cannot read to the end) opens read-only with its intact
    // records in the mirror and a row per damaged record; damage() says what was found.
    const std::optional<DamageReport> &damage() const { return damage_; }
    // Read-only documents are never saved: a damaged archive, or a file that cannot be written
    // (readFromURL sets it for a file without write permission, on a read-only volume or in a
    // folder that cannot be written). The window then offers no edits.
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // The damaged archive's intact records, byte for byte, as a new archive at out (all or
    // nothing; the damaged file itself is refused as out).
    bool saveIntactRecordsAs(const std::filesystem::path &out, Error *error = nullptr) const;
    // A damaged record's data that expands despite a failed CRC, written into folder as
    // "NAME (damaged)"; the path written, or nothing.
    std::optional<std::filesystem::path> extractDamagedEntry(const DamagedEntry &entry,
        const std::filesystem::path &folder, Error *error = nullptr) const;

    // One mirror file per item, in archive order. false (with the records named) when a fork
    // could not be read or a file could not be written.
    bool createArchiveInSituWithItems(archive::PackrillArchive &archive,
        const std::vector<core::PackrillArchiveItem> &items, Error *error = nullptr);

    // Absolute paths of the mirror's visible entries, a folder before its contents; none when
    // the mirror folder is missing.
    std::optional<std::vector<std::filesystem::path>> absolutePathnamesOfItems() const;
    // The same for the entry at one path of the mirror and, for a folder, everything in it
    // (empty when nothing visible is there).
    std::vector<std::filesystem::path> absolutePathnamesAt(const std::filesystem::path &path) const;
    // A display record per mirror file (no folders), in walk order.
    std::vector<core::NUTreeRecord> readFileEntries() const;

    // Rebuilds originalURL from the mirror with the "compressionFormat" setting, or with the
    // given format (0 to 7). All or nothing: on any failure the original file is as it was, the
    // document stays dirty and the error names what failed.
    bool saveDocument(Error *error = nullptr);
    bool saveDocument(int compressionFormat, Error *error = nullptr);
    // The mirror files (relative paths) the last successful save passed over because they
    // carry no NuFX attribute block, in walk order.
    const std::vector<std::string> &filesLeftOutBySave() const { return filesLeftOutBySave_; }

    // The platform's generic save path is not used.
    bool writeToURL(const std::filesystem::path &, Error *) { return false; }
    static bool attemptRecoveryFromError(const Error &, int optionIndex)
    {
        return optionIndex == 0;
    }

    const core::TreeRoots &arrayOfRootObjects() const { return arrayOfRootObjects_; }
    core::TreeRoots &arrayOfRootObjects() { return arrayOfRootObjects_; }
    void setArrayOfRootObjects(core::TreeRoots roots) { arrayOfRootObjects_ = std::move(roots); }
    // Always ends in "/" (empty when no mirror could be made).
    const std::string &archiveInSituPath() const { return archiveInSituPath_; }
    const std::optional<std::vector<core::NUTreeRecord>> &allFileEntries() const
    {
        return allFileEntries_;
    }
    void setAllFileEntries(std::optional<std::vector<core::NUTreeRecord>> entries)
    {
        allFileEntries_ = std::move(entries);
    }
    // Set from another thread to stop an open or a save under way: the open ends with an empty
    // mirror, the save leaves the archive as it was; either fails with kUserCancelledError.
    void setCancelFlag(const std::atomic<bool> *flag) { cancel_ = flag; }
    bool cancelRequested() const { return cancel_ && cancel_->load(); }
    // Told how far an open or a save has got, as records done of total: from the open's
    // workers after each mirror file (then once more, done == total, as each step after the
    // writing begins; a cancel seen there stops the open before that step), from the save as it
    // prepares records and as the library writes them (the save counts each record twice, total is
    // twice their number). Called on any of the work's threads, often: keep it cheap. Empty for
    // none.
    using ProgressHandler = std::function<void(std::size_t done, std::size_t total)>;
    void setProgressHandler(ProgressHandler handler) { progress_ = std::move(handler); }

    bool isDirty() const { return isDirty_; }
    void setIsDirty(bool dirty) { isDirty_ = dirty; }
    const std::filesystem::path &originalURL() const { return originalURL_; }
    // A new target (recompressing into another file): a file that could not be written does
    // not keep the document read-only; a damaged archive stays read-only.
    void setOriginalURL(std::filesystem::path url)
    {
        originalURL_ = std::move(url);
        if (!damage_)
            readOnly_ = false;
    }

    // How the records are stored in the archive last read (opened) or written (saved), by
    // mirror path; an entry added or replaced since has none, or one whose sizes differ from
    // its file's. A save keeps what it wrote aside until adoptSavedForks(), which the window
    // calls on its own thread once the save is over.
    const StoredForksByPath &storedForks() const { return storedForks_; }
    void adoptSavedForks();

    // Rebuilds arrayOfRootObjects from the mirror.
    void rebuildTree();

    // The disk images of the tree, opened like folders (see DiskImageEntries).
    DiskImageEntries &diskImages() { return *diskImages_; }
    // Opens the disk images the current tree holds and hangs their contents below them
    // (opening and rebuildTree do this).
    void attachDiskImages();
    // The file of a tree path: the mirror file, or for an entry inside a disk image the file
    // it was written to (a path that does not exist when it cannot be written).
    std::filesystem::path fileForPathName(const std::string &pathName);
    // Removes everything inside the mirror folder (the folder stays).
    void clearMirror();
    // The same at once for the eye: a mirror of the work area is emptied in the background
    // (WorkArea::emptyWorkDirectoryInBackground), others as clearMirror does.
    void emptyMirror();

private:
    // The steps of saveDocument. Gathering checks what can be checked before anything is
    // written and lists the mirror files to store; building writes the new archive into the
    // temporary file; committing puts it in the original's place. On failure each sets the
    // error and the temporary file's guard removes what was made.
    bool gatherSave(int compressionFormat, SavePlan &plan, Error *error) const;
    bool buildSavedArchive(SavePlan &plan, const TemporaryArchive &temporary,
        const save::SaveGuard &guard, Error *error) const;
    // The archive updated in its own file when the changes allow it (see fitsInPlace);
    // NotPossible leaves it untouched for the rebuild beside it.
    InPlaceUpdate updateInPlace(SavePlan &plan, const TemporaryArchive &temporary,
        const save::SaveGuard &guard, Error *error) const;
    // The update in place of one record's attributes, its header found and rewritten without
    // NufxLib's list of every record (archive::PackrillArchive::planAttributeRewrite).
    InPlaceUpdate rewriteHeaderInPlace(
        SavePlan &plan, std::size_t changed, const save::SaveGuard &guard, Error *error) const;
    // The update in place that only adds records: NufxLib writes them into an archive of their
    // own in the temporary file, which is read back and appended to the archive's own file
    // (archive::appendArchivePart), so no record of the archive is read.
    InPlaceUpdate appendInPlace(SavePlan &plan, const TemporaryArchive &temporary,
        const save::SaveGuard &guard, Error *error) const;
    // Adds a record for every entry neither kept nor updated in place, in order; on failure
    // the error names every file that could not be added.
    bool addRecordsFromFiles(SavePlan &plan, archive::PackrillArchive &archive,
        std::vector<save::WrittenRecord> &written, Error *error) const;
    // The rebuild written in several archives at once in the work folder and joined
    // (save::buildInParts).
    bool buildSavedArchiveInParts(SavePlan &plan, const TemporaryArchive &temporary,
        const std::filesystem::path &folder, std::size_t parts,
        const std::optional<std::array<std::uint8_t, 8>> &creationDate, Error *error) const;
    // The archive the rebuild writes into: with fromCopy, the copy of the old archive in the
    // temporary file, so that what lies around its records (a Binary II or self-extracting
    // wrapper, the master header's creation date) is kept, less the records written anew; a
    // copy NufxLib cannot update is dropped and the archive is written afresh.
    std::unique_ptr<archive::PackrillArchive> openWorkingArchive(
        SavePlan &plan, const TemporaryArchive &temporary, bool fromCopy, Error *error) const;
    bool commitSave(const SavePlan &plan, TemporaryArchive &temporary, Error *error) const;
    // Deletes from the copy of the archive the records the save writes anew; none are kept
    // (and every entry is written) when the copy is not the archive the plan counted in.
    bool keepUntouchedRecords(SavePlan &plan, archive::PackrillArchive &archive) const;
    // After a commit: the stamps the next save compares with.
    void rememberSavedState(const SavePlan &plan) const;

    // After the normal open failed: the salvage of what can be read (false when the file is
    // not damaged in a way that helps, leaving *error as it was).
    bool readDamagedArchive(const std::filesystem::path &url, Error *error);
    // The steps of readFromURL once the record list is read: every record written into the
    // mirror (Stopped: by the user or for want of memory, nothing to salvage; Failed: the
    // archive is closed and the mirror emptied, for the salvage to try), then the tree and
    // the list of every file taken from what was written.
    enum class MirrorOutcome { Written, Stopped, Failed };
    MirrorOutcome writeWholeMirror(const std::filesystem::path &url,
        std::unique_ptr<archive::PackrillArchive> &archive,
        const std::vector<core::PackrillArchiveItem> &items, Error *error);
    // createArchiveInSituWithItems; withTree also makes the tree of what is written
    // (writtenTree_), beside the writers when there are cores for it.
    bool writeMirror(archive::PackrillArchive &archive,
        const std::vector<core::PackrillArchiveItem> &items, bool withTree, Error *error);
    // false when cancelled before one of its steps.
    bool adoptWrittenRecords(std::size_t total, PhaseTimer &timer);
    // Before each step of an open after the files are written: reports total of total and
    // says whether the open is still wanted (no cancel before or at the report).
    bool stillWanted(std::size_t total) const;
    // A cancel after the files were written: the mirror emptied (in the background), nothing
    // of the open kept; fails with kUserCancelledError.
    bool stopLateInOpen(Error *error);

    std::optional<DamageReport> damage_;
    bool readOnly_ = false;
    // Display records of what the last createArchiveInSituWithItems wrote, so that opening
    // need not read every mirror file back to build the tree.
    std::vector<core::NUTreeRecord> writtenRecords_;
    std::optional<core::TreeRoots> writtenTree_; // the tree of writtenRecords_, when made
    std::vector<std::string> filesLeftOutBySave_;
    StoredForksByPath storedForks_;
    std::optional<StoredForksByPath> savedForks_; // from the last save, not yet adopted
    std::unique_ptr<DiskImageEntries> diskImages_;
    core::TreeRoots arrayOfRootObjects_;
    std::string archiveInSituPath_;
    std::optional<std::vector<core::NUTreeRecord>> allFileEntries_;
    bool isDirty_ = false;
    bool ownsMirror_ = false;
    const std::atomic<bool> *cancel_ = nullptr;
    ProgressHandler progress_;
    std::filesystem::path originalURL_;

    std::filesystem::path mirrorFolder() const;
};

} // namespace quillane::document
