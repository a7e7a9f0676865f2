// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/item/PackrillArchiveItem.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quillane::archive {
class PackrillArchive;
}

namespace quillane::document {

// Work on every record of an archive, on several read-only handles of its file at once. A
// NufxLib archive serves one thread at a time, and separate handles share nothing, so each
// worker thread has its own: the records are cut into contiguous slices of about equal weight
// (compressed bytes plus a cost per record), one slice per handle, and each handle goes
// through its slice in archive order. The handle the items came from serves the first slice;
// the others are opened on the same file, which must not have changed meanwhile.
class RecordWorkers {
public:
    // work(handle, item, position): item is items[position] as that handle knows it (its
    // record index). Returning false stops that slice (a cancel).
    using Work = std::function<bool(archive::PackrillArchive &handle,
        const core::PackrillArchiveItem &item, std::size_t position)>;

    // false with the reason when a further handle could not be opened on the same archive
    // (then some records were not worked on). With before, that runs on the calling thread
    // while the further handles read the headers again, and the work begins once it returns
    // true; false stops everything before any record is worked on.
    static bool run(archive::PackrillArchive &first,
        const std::vector<core::PackrillArchiveItem> &items, const Work &work, std::string *problem,
        const std::function<bool()> &before = {});

    // How many handles run serves these records with: one per usable core up to eight, fewer for
    // little work (opening a handle reads every header again) or for very many records (each
    // handle keeps every record header in memory).
    static unsigned handlesFor(const std::vector<core::PackrillArchiveItem> &items);

    // Slice boundaries: slices + 1 positions from 0 to items.size(), by weight.
    static std::vector<std::size_t> slices(
        const std::vector<core::PackrillArchiveItem> &items, unsigned count);
};

} // namespace quillane::document
