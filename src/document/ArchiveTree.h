// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "core/item/PackrillArchiveItem.h"
#include "core/tree/NUTree.h"

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace quillane::document {

// The display tree an open of the archive shows, worked out without a mirror: names, types,
// dates and sizes from the record headers, with testData every record's threads expanded into
// nothing so that the library checks their CRCs as an open would (on several handles at once),
// and the disk images read into memory for their contents.
struct ArchiveTree {
    core::TreeRoots roots;
    // The dates each mirror file would carry, by tree path (files and disk images; folders
    // and entries inside images have no mirror file).
    std::unordered_map<std::string, core::HostAttributes> dates;
};

// Nothing, with the reason, when the archive does not open cleanly: damaged, not a NuFX
// archive, a record that cannot be placed. An open into a mirror then tells what is wrong.
// withDates false leaves dates empty (a listing that does not show them). testData false
// leaves the data unread (but for disk images): only damage the headers show counts then,
// as for a listing.
std::optional<ArchiveTree> readArchiveTree(const std::filesystem::path &archive,
    Error *error = nullptr, bool withDates = true, bool testData = true);

} // namespace quillane::document
