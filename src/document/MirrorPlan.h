// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/item/PackrillArchiveItem.h"
#include "core/tree/NUTreeRecord.h"
#include "document/MirrorNames.h"
#include "document/MirrorWriter.h"

#include <filesystem>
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
    std::set<std::string> rewrite; // records renamed as they open: never copied as they are
    std::vector<core::NUTreeRecord> records; // sorted like a walk of the mirror
    std::vector<std::string> problems; // records that cannot be written (path too long)
};

MirrorPlan planMirror(
    const std::filesystem::path &mirror, const std::vector<core::PackrillArchiveItem> &items);

// Writes one planned file from the archive: its data fork expanded straight into it, its
// resource fork and comment read first (they go into attributes). A problem text on failure.
// With digest, the digest of the forks as written is put there (when it succeeds).
std::optional<std::string> writeMirrorFile(archive::PackrillArchive &archive,
    const core::PackrillArchiveItem &item, MirrorFile &file, core::ContentDigest *digest = nullptr);

} // namespace quillane::document
