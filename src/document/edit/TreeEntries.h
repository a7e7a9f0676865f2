// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/tree/NUTreeObject.h"
#include "core/tree/NUTreeRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillane::document {
class PackrillDocument;
}

namespace quillane::document::edit {

// Entries of the document's tree by their paths inside the mirror ("/"-joined, no trailing
// "/"). Each folder's names are looked up through an index made on its first use, so many
// paths in one large folder cost one pass over it; the index holds while no folder on the
// way changes.
struct EntryPlace {
    core::NUTreeObject *folder = nullptr; // null: the top level
    core::NUTreeObject *node = nullptr; // null: the folder has no entry of that name
};
class EntryFinder {
public:
    explicit EntryFinder(PackrillDocument &document)
        : document_(document)
    {
    }
    // Nothing when a folder on the way has no node, or is a disk image.
    std::optional<EntryPlace> find(const std::string &relative);

private:
    core::NUTreeObject *childNamed(const core::NUTreeObject *folder, std::string_view name);

    PackrillDocument &document_;
    std::unordered_map<const core::NUTreeObject *,
        std::unordered_map<std::string_view, core::NUTreeObject *>>
        folders_;
};

// The paths without those that lie inside another of them (or repeat one).
std::vector<std::string> outermostEntries(std::vector<std::string> entries);

// The list of every file the window's All Files tab shows, as PackrillDocument::readFileEntries
// reads it from the mirror, made from the tree instead: each edit, Undo and Redo leaves the
// tree as a read of the mirror gives it, and reading 100,000 files' attributes takes seconds.
std::vector<core::NUTreeRecord> fileEntriesOfTree(PackrillDocument &document);
// The same for the entries at these mirror paths and everything below them; a path without a
// node adds nothing.
std::vector<core::NUTreeRecord> fileEntriesAt(
    PackrillDocument &document, const std::vector<std::string> &entries);

} // namespace quillane::document::edit
