// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace quillane::core {
class NUTreeObject;
}

namespace quillane::document::edit {

// What an edit needs from the window it runs in. The window answers the duplicate question,
// brackets changes of the tree's shape for its views, and does the dirty marking.
class EditDelegate {
public:
    virtual ~EditDelegate() = default;

    // "Duplicates exist at the drop location." with Cancel (default) and Replace: true to replace.
    virtual bool replaceDuplicates() = 0;

    // Around every change of the tree's shape (entries added, removed or moved).
    virtual void treeWillChange() { }
    virtual void treeDidChange() { }

    // An entry's texts changed in place (type, aux type, access).
    virtual void entryDidChange(core::NUTreeObject *) { }

    // Marks the window edited and the document dirty; with recount also the total size.
    virtual void setDirty(bool recount) = 0;

    // The edit history changed: an edit was recorded, undone or redone (Undo and Redo follow).
    virtual void historyDidChange() { }
};

} // namespace quillane::document::edit
