// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillane::core {
class NUTreeObject;
}

namespace quillane::document::edit {

// An arriving file or folder whose name an entry of the target folder already has.
struct DuplicateClash {
    std::string name; // the name it arrives under, taken in the target folder
    std::string keptName; // what Keep Both stores it under ("NAME~2", the next free number)
    bool folder = false; // the arriving item is a folder
    std::size_t remaining = 0; // later arriving items of this drop whose names are taken too
};

enum class DuplicateAnswer {
    Replace, // the entry there gives way to the arriving item
    Skip, // the arriving item is left out
    KeepBoth, // the arriving item is stored under keptName
    Cancel, // nothing of the drop arrives
};

struct DuplicateDecision {
    DuplicateAnswer answer = DuplicateAnswer::Cancel;
    bool applyToAll = false; // the same answer for the drop's later clashes, without asking
};

// What an edit needs from the window it runs in. The window answers the duplicate question,
// brackets changes of the tree's shape for its views, and does the dirty marking.
class EditDelegate {
public:
    virtual ~EditDelegate() = default;

    // "Duplicates exist at the drop location." with Cancel (default) and Replace: true to replace.
    virtual bool replaceDuplicates() = 0;

    // Files and folders arriving from the host (drops, Add Files…) ask for each clash in turn.
    // By default the one question above answers for all of them: Replace or Cancel.
    virtual DuplicateDecision decideDuplicate(const DuplicateClash &)
    {
        return { replaceDuplicates() ? DuplicateAnswer::Replace : DuplicateAnswer::Cancel, true };
    }

    // Around every change of the tree's shape (entries added, removed or moved).
    virtual void treeWillChange() { }
    virtual void treeDidChange() { }

    // An entry's texts changed in place (type, aux type, access).
    virtual void entryDidChange(core::NUTreeObject *) { }

    // After an edit, Undo or Redo: the mirror entries (paths inside the mirror, "/"-joined)
    // that it changed, each with all it holds; nothing when it cannot say, so that any entry
    // may have changed. The tree already shows them as they are.
    virtual void entriesDidChange(const std::optional<std::vector<std::string>> &) { }

    // Marks the window edited and the document dirty; with recount also the total size.
    virtual void setDirty(bool recount) = 0;

    // The edit history changed: an edit was recorded, undone or redone (Undo and Redo follow).
    virtual void historyDidChange() { }
};

} // namespace quillane::document::edit
