// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "archive/PackrillArchive.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

namespace quillane::reader {
class RecordHeaderReader;
struct RecordHeader;
} // namespace quillane::reader

namespace quillane::archive {

// The items of an archive that reads cleanly, from its record headers alone and one record at
// a time: the same items and comments as a PackrillArchive handle gives (record indexes
// included), without NufxLib's list of every record, so a listing's memory does not grow with
// the archive. The walk declines whatever the header reader does not accept (damage, an
// unusual wrapper, a compressed comment); such an archive is left to PackrillArchive, which
// reports it its own way.
class HeaderListing {
public:
    // Nothing when the master header is not one the header reader accepts.
    static std::unique_ptr<HeaderListing> open(const std::filesystem::path &path);
    ~HeaderListing();
    HeaderListing(const HeaderListing &) = delete;
    HeaderListing &operator=(const HeaderListing &) = delete;

    // The next record (owner unset in the item): false after the last one, or when the walk is
    // declined (then declined()).
    bool next(PackrillArchiveItem &item, std::optional<RecordComment> &comment);
    bool declined() const { return declined_; }

    // Where the record next() gave last lies in the file, headers and data, and whether a
    // test of it by testRecordStretch() tests every thread an open expands: it has a name,
    // and no data thread comes before its filename thread (a stream skips those).
    struct Place {
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
        bool streamable = false;
    };
    const Place &place() const { return place_; }
    // The archive's master header, as testRecordStretch() takes it.
    const std::array<std::uint8_t, 48> &masterHeader() const;

    // Whether every record after the ones visited so far would be visited without the walk
    // being declined, checked without visiting them; next() goes on where it was. A caller
    // that holds back what it makes of the records until it is sure calls this once it has
    // held enough.
    bool restIsClean() const;

private:
    explicit HeaderListing(std::unique_ptr<reader::RecordHeaderReader> reader);

    std::unique_ptr<reader::RecordHeaderReader> reader_;
    std::unique_ptr<reader::RecordHeader> record_; // kept: its buffers serve every record
    std::uint32_t nextIndex_;
    Place place_;
    bool declined_ = false;
};

} // namespace quillane::archive
