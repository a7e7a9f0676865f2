// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "document/edit/AttributeEditing.h"
#include "document/edit/DiskImage.h"
#include "document/edit/DropValidation.h"
#include "document/edit/EditHistory.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillane::core {
class BaseTreeObject;
class NUTreeObject;
} // namespace quillane::core

namespace quillane::document {
class PackrillDocument;
}

namespace quillane::document::edit {

class EditDelegate;

// A position in the tree: child indexes from the top level down; empty is the top level.
using IndexPath = std::vector<std::size_t>;

// The edits of an archive window on its document's work mirror and tree, without widgets: the
// window's drop handlers, context commands and attribute editor call these. Every edit that
// changes the tree ends with the path fix-up and the dirty marking, and every edit of the mirror
// goes onto the editor's history, so that Undo and Redo can take it back and do it again.
class ArchiveEditor {
public:
    ArchiveEditor(PackrillDocument &document, EditDelegate &delegate);

    PackrillDocument &document() const { return document_; }
    std::string mirrorRoot() const; // archiveInSituPath, ends in "/"

    // ----- the tree
    core::NUTreeObject *nodeAt(const IndexPath &path) const; // nullptr for the top level too
    std::optional<IndexPath> indexPathOf(const core::BaseTreeObject *node) const;
    std::size_t childCount(const core::BaseTreeObject *parent) const; // nullptr: top level
    core::NUTreeObject *childAt(const core::BaseTreeObject *parent, std::size_t index) const;
    std::vector<core::NUTreeObject *> topLevel() const;
    // The entry's file in the mirror (a folder without its trailing "/").
    std::filesystem::path mirrorPathOf(const core::NUTreeObject &node) const;

    // Re-derives pathName, parentObject and isLeaf of every entry from its place in the tree.
    void fixLinksAndPaths();
    // Children in the tree's own order (NUTreeObject::compare) at every level.
    void sortTree();

    // ----- drops
    // Files and folders by path, copied in after the target's children. False when the list is
    // empty, the duplicate question was cancelled, or a dropped folder could not be made.
    // The target is a folder entry, or nullptr for the top level.
    bool handleDropsFromFinder(
        const std::vector<std::filesystem::path> &paths, core::NUTreeObject *target);
    // Entries of this tree moved after the target's children. False when cancelled.
    bool handleInternalDrops(
        const std::vector<core::NUTreeObject *> &draggedNodes, core::NUTreeObject *target);
    // Entries of another document (by pathName) copied in from its mirror. Always true.
    bool handleInterDocumentDrops(const PackrillDocument &source,
        const std::vector<std::string> &draggedPathNames, core::NUTreeObject *target);
    // Files a drag source wrote into promiseFolder; names empty means "whatever is there".
    // The folder is deleted after a successful drop.
    bool handlePromisedFiles(const std::filesystem::path &promiseFolder,
        std::vector<std::string> names, core::NUTreeObject *target);

    // ----- the context commands
    // Deletes the entries' files and removes them from the tree.
    void removeItems(const std::vector<core::NUTreeObject *> &nodes);

    struct DiskImageResult {
        bool added = false;
        DiskImageGeometry geometry;
        core::NUTreeObject *entry = nullptr;
    };
    // Copies an image file in as a disk entry of the target folder. The image file itself is
    // left exactly as it was.
    DiskImageResult addDiskImage(const std::filesystem::path &image, core::NUTreeObject *target);

    // The attribute editor's Apply over one or several files (folders are passed over); the
    // entries' texts are refreshed. Answers how many files were written.
    std::size_t applyAttributes(
        const std::vector<core::NUTreeObject *> &nodes, const AttributeChange &change);

    // Re-reads the entry's type, aux type and access texts from its mirror file.
    void refreshEntry(core::NUTreeObject &node) const;

    // ----- undo and redo
    EditHistory &history() { return history_; }
    // Takes the last edit back (or does the last undone one again), reads the entries it
    // changed again from the mirror and marks the document dirty: what was saved may no
    // longer be what is shown.
    bool undo();
    bool redo();

    // ----- copies out of the mirror
    // One entry (a folder whole) into destFolder; the result of the last file copied.
    bool copyItemAtNode(const core::NUTreeObject &node, const std::filesystem::path &destFolder,
        Error *error = nullptr) const;
    // Every node into destFolder; the names written, in order, whether or not each copy worked.
    std::vector<std::string> extractNodes(const std::vector<core::NUTreeObject *> &nodes,
        const std::filesystem::path &destFolder) const;

private:
    struct Child {
        std::string fileName;
        core::NUTreeObject *node;
    };
    std::vector<Child> childrenOf(const core::BaseTreeObject *parent) const;
    std::unique_ptr<core::BaseTreeObject> detach(core::BaseTreeObject *node);
    void append(core::BaseTreeObject *parent, std::unique_ptr<core::BaseTreeObject> node);
    void finishEdit();
    bool dropFiles(const std::vector<std::filesystem::path> &paths, core::NUTreeObject *target,
        MirrorStep *step);
    void push(std::unique_ptr<MirrorStep> step);
    // Keeps the entry at path for the step together with a copy of its node (null: none), as
    // the tree shows it before the edit.
    static void keepEntry(
        MirrorStep &step, const std::filesystem::path &path, const core::NUTreeObject *node);
    // Takes the nodes out of the tree, in their order; each folder's children are gone
    // through once (one by one, a removal of 10,000 files of a folder is quadratic).
    std::vector<std::unique_ptr<core::NUTreeObject>> detachAll(
        const std::vector<core::NUTreeObject *> &nodes);
    void afterHistoryChange(EditStep &step, bool done);
    // After Undo or Redo swapped the files of these entries: the tree's nodes there are
    // swapped with those held, and an entry whose node is not held is read from the mirror.
    // false when a folder on the way has no node (the tree is then to be rebuilt).
    bool swapNodes(const std::vector<std::string> &entries, std::vector<HeldNode> &held);

    PackrillDocument &document_;
    EditDelegate &delegate_;
    EditHistory history_;
};

} // namespace quillane::document::edit
