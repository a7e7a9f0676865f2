// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/item/ContentDigest.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace quillane::document {

// What the mirror and its archive looked like right after the mirror was written (by an open or
// a save), so that a save can tell the records whose mirror file nobody has touched since and
// copy them as they are. A hidden file in the mirror folder; a save that cannot read it, or
// finds the archive changed, rebuilds every record.
inline constexpr const char *kOpenStateFile = ".QuillaneOpenState";

// A file's identity and the times that change with any write to it, its attributes included.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};
// The stamp of what stat() said of a file.
FileStamp fileStampOf(const struct stat &info);
// The stamp of the file itself (a link is not followed); none when it cannot be read.
std::optional<FileStamp> fileStamp(const std::filesystem::path &path);
// The same for the file a link leads to (the archive).
std::optional<FileStamp> targetStamp(const std::filesystem::path &path);

// A mirror file's stamp and its companion's (all zero when it has none): a resource fork
// lives in the companion, and writing it leaves the file itself untouched.
struct MirrorStamp {
    FileStamp file;
    FileStamp companion;

    friend bool operator==(const MirrorStamp &, const MirrorStamp &) = default;
};
std::optional<MirrorStamp> mirrorStamp(const std::filesystem::path &path);

struct OpenStateRecord {
    std::uint64_t ordinal = 0; // the record's place in the archive, from 0
    MirrorStamp stamp; // of its mirror file
    std::uint16_t forkThreadFormats = 0; // core::PackrillArchiveItem::forkThreadFormats
    // Of the forks as the file held them then; none where it was not taken. With it a save
    // tells a file whose stamp changed while its forks did not (an attribute edit).
    std::optional<core::ContentDigest> digest;
};

struct OpenState {
    FileStamp archive; // the archive file (its change time is not compared)
    std::uint64_t recordCount = 0;
    std::unordered_map<std::string, OpenStateRecord> records; // by mirror path
    // When the state file was written (its modification time, read back). File times come
    // from a clock with coarse steps: a record is unchanged only when its stamp matches and
    // its change time is before this, so that a change in the same step is never missed.
    std::int64_t writtenNs = 0;

    // The record of the mirror file at relative, when that file is as it was.
    const OpenStateRecord *unchanged(const std::string &relative, const MirrorStamp &now) const;
};

// Written through a temporary file and a rename: a reader finds the old state or the new. The
// file's time is made to fall after every recorded change time (waiting a clock step when
// needed).
bool writeOpenState(const std::filesystem::path &mirror, const OpenState &state);
// None when there is none or it cannot be read whole.
std::optional<OpenState> readOpenState(const std::filesystem::path &mirror);
void removeOpenState(const std::filesystem::path &mirror);

// Whether the archive at path is still the one the state was taken from.
bool archiveMatches(const OpenState &state, const std::filesystem::path &archive);

} // namespace quillane::document
