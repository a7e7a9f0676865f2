// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/item/PackrillArchiveItem.h"
#include "core/tree/NUTreeRecord.h"
#include "document/MirrorNames.h"
#include "document/MirrorWriter.h"
#include "document/OpenState.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillane::archive {
class PackrillArchive;
}

namespace quillane::document {

// What an open writes, worked out from the record headers alone: each record's mirror file
// (everything but the threads still to be read), and the display records of the tree that
// mirror gives.
struct MirrorPlan {
    std::vector<std::optional<MirrorFile>> files; // by position; none for a record not written
    std::vector<std::string> order; // mirror paths in archive order
    std::vector<std::size_t> positions; // the record of each path in order
    std::set<std::string> rewrite; // records renamed as they open: never copied as they are
    std::vector<core::NUTreeRecord> records; // sorted like a walk of the mirror
    std::vector<std::string> problems; // records that cannot be written (path too long)
};

// The whole plan: placeMirrorFiles, completeMirrorFile for every file, and its display records.
MirrorPlan planMirror(
    const std::filesystem::path &mirror, const std::vector<core::PackrillArchiveItem> &items);

// The steps of planMirror, for an open that overlaps them with the writing.
// First the names, in archive order (each record's place depends on those before): every
// planned file has its names and the folders it makes, nothing more. Every so many records
// progress hears (0, items.size()) and a cancel is looked for; none when it was seen.
std::optional<MirrorPlan> placeMirrorFiles(const std::filesystem::path &mirror,
    const std::vector<core::PackrillArchiveItem> &items, const std::atomic<bool> *cancel = nullptr,
    const std::function<void(std::size_t, std::size_t)> &progress = {});
// The rest of a placed file, from its record's header.
void completeMirrorFile(
    const std::filesystem::path &mirror, const core::PackrillArchiveItem &item, MirrorFile &file);
// The display records of the placed files (from plan.order and plan.positions), sorted like a
// walk of the mirror; none when a cancel was seen.
std::optional<std::vector<core::NUTreeRecord>> displayRecords(
    const std::vector<core::PackrillArchiveItem> &items, const MirrorPlan &plan,
    const std::atomic<bool> *cancel = nullptr);

// Writes one planned file from the archive: its data fork expanded straight into it, its
// resource fork and comment read first (they go into attributes). A problem text on failure.
// With digest, the digest of the forks as written is put there, and with stamp the file's
// stamp after its last change (when it succeeds).
std::optional<std::string> writeMirrorFile(archive::PackrillArchive &archive,
    const core::PackrillArchiveItem &item, MirrorFile &file, core::ContentDigest *digest = nullptr,
    std::optional<MirrorStamp> *stamp = nullptr);

} // namespace quillane::document
