// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/item/ContentDigest.h"
#include "document/OpenState.h"
#include "document/StoredForks.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillane::document {

// One mirror file that may become a record, as the gathering step found it.
struct SaveEntry {
    std::filesystem::path path;
    std::string relative; // its mirror path
    std::optional<std::uint64_t> order; // its place in the archive it was opened from
    std::uint64_t size = 0; // of its content when gathered
    MirrorStamp stamp; // of the file and its companion when gathered
    // Set when the file is as the last open or save left it and its record's threads are in
    // the chosen compression: the record (at this place in the archive) is copied as it is.
    std::optional<std::uint64_t> keptOrdinal;
    // Set when the file's forks are those of the record at this place (its digest matches)
    // while its stamp differs: only its attributes may have changed.
    std::optional<std::uint64_t> headerOrdinal;
    // Of its forks as the record holds them, when known; kept in the state after the save.
    std::optional<core::ContentDigest> digest;
    // With keptOrdinal: its record's fork thread formats, as the state has them.
    std::uint16_t keptFormats = 0;
};

// Owns the new archive's file beside the target until the save commits: destroying it
// removes the file and whatever NufxLib left beside it, so every way out of a save that failed
// leaves the folder as it was.
class TemporaryArchive {
public:
    TemporaryArchive() = default;
    explicit TemporaryArchive(std::filesystem::path path)
        : path_(std::move(path))
    {
    }
    ~TemporaryArchive();
    TemporaryArchive(const TemporaryArchive &) = delete;
    TemporaryArchive &operator=(const TemporaryArchive &) = delete;

    const std::filesystem::path &path() const { return path_; }
    // Removes the file (and NufxLib's leftovers) now; the guard still owns the name.
    void discard() const;
    // The file has been renamed onto the target: only NufxLib's leftovers are removed.
    void committed() { committed_ = true; }

private:
    std::filesystem::path path_;
    bool committed_ = false;
};

// How an update of the archive in its own file went: NotPossible leaves the archive untouched
// for the rebuild beside it.
enum class InPlaceUpdate { Done, Failed, NotPossible };

// What one save works from, made by the gathering step and used by the build and commit steps.
struct SavePlan {
    std::filesystem::path target; // the archive to replace (a link resolved)
    std::filesystem::path folder; // the folder it is in
    int compressionFormat = 3; // 0..7
    // The files to store, in the order they are written: those of the archive they came from in
    // its order, then those added since in walk order.
    std::vector<SaveEntry> entries;
    std::uint64_t totalBytes = 0; // of all entries' content
    std::uint64_t sourceRecordCount = 0; // records of the archive the kept ordinals count in
    // The archive's stamp when the mirror's state was taken (set with sourceRecordCount).
    std::optional<FileStamp> sourceArchive;
    // Set by the build step: the archive was updated in its own file (only one record's
    // attributes, or only new records), so there is nothing to commit.
    bool updatedInPlace = false;
    std::size_t recordsKept = 0; // set by the build step: records copied as they were
    std::size_t recordsAdded = 0; // set by the build step: records written from their files
    // Set by the build step: files without a NuFX attribute block, which are no records.
    std::vector<std::string> leftOut;
    // Set by the build step: the entries in the new archive's record order, and each record's
    // thread formats as written.
    std::vector<std::size_t> archiveOrder;
    std::vector<std::uint16_t> archiveFormats;
    // How the written archive stores each record, in archiveOrder's order (for the window).
    std::vector<StoredForks> archiveForks;
};

} // namespace quillane::document
