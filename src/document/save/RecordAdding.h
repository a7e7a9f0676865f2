// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "document/SavePlan.h"
#include "document/save/PreparedRecord.h"
#include "document/save/ReadBack.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quillane::archive {
class PackrillArchive;
}

namespace quillane::document::save {

// What adding records from mirror files to an archive came to, in the order they were added.
struct AddedRecords {
    std::vector<WrittenRecord> written; // what the read-back must find
    std::vector<std::size_t> order; // the plan entries added, in record order
    std::vector<std::string> leftOut; // files without a NuFX attribute block: no records
    std::vector<std::pair<std::string, std::string>> failures; // file, why

    // Those of a later stretch of entries, after these.
    void append(AddedRecords &&later);
};

// Adds to the archive the record of plan entry `index` from what prepare() read of its file:
// nothing for a file that is no record, or whose record is kept or rewritten in place. The
// entry gets the digest of what was stored.
void addPreparedRecord(archive::PackrillArchive &archive, std::size_t index, SaveEntry &entry,
    PreparedRecord &record, AddedRecords &added);

// Why the save fails when files could not be added, naming each (each is also logged).
std::string addFailureReason(const std::filesystem::path &target,
    const std::vector<std::pair<std::string, std::string>> &failures);

} // namespace quillane::document::save
