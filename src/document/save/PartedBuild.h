// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "document/SavePlan.h"
#include "document/save/RecordAdding.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace quillane::document::save {

// How many archives at once a rebuild of the plan's entries is written in: one unless there
// are several cores and contents enough to share out (compression is most of a rebuild, and
// NufxLib compresses one archive on one thread).
std::size_t partsForRebuild(const SavePlan &plan);

enum class PartsOutcome { Built, Cancelled, Failed };

// Writes the records of every plan entry (none of them kept from the old archive) into
// `parts` archives at once, each a stretch of the entries in order, on threads of their own,
// in files of the work folder `folder` (a WorkArea folder, removed before this returns), and
// joins them, records in order, into the plain archive `archive` (with the creation date, when
// given). The calling thread reports progress (files read, then threads written, as the
// one-archive build does). `added` gets what was added, in record order; on Failed `why` says
// why the archive was not built (added.failures, when some files could not be added).
PartsOutcome buildInParts(SavePlan &plan, const std::filesystem::path &archive,
    const std::filesystem::path &folder, std::size_t parts,
    const std::optional<std::array<std::uint8_t, 8>> &creationDate, const std::atomic<bool> *cancel,
    const std::function<void(std::size_t done, std::size_t total)> &progress, AddedRecords &added,
    std::string *why);

} // namespace quillane::document::save
