// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/tree/NUTreeObject.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillane::document::edit {

// What the tree shows at one changed entry in the state of the mirror that is not there now:
// Undo and Redo swap it with the tree's node there, so that the entry is not read again.
struct HeldNode {
    bool known = false; // false: the step cannot say; the entry is read from the mirror
    std::unique_ptr<core::NUTreeObject> node; // null: no entry at the path
};

// One edit the history can take back and do again.
class EditStep {
public:
    virtual ~EditStep() = default;
    // "Remove 3 Items", "Move", ...: the menu says "Undo " + name.
    virtual const std::string &name() const = 0;
    virtual bool undo() = 0;
    virtual bool redo() = 0;
    // The mirror entries (paths inside the mirror, "/"-joined) whose undo and redo may change,
    // so that only their nodes are read again; nothing when the step cannot say.
    virtual std::optional<std::vector<std::string>> changedEntries() const { return std::nullopt; }
    // The tree's nodes of those entries in their other state, in the order of changedEntries();
    // null when the step holds none.
    virtual std::vector<HeldNode> *heldNodes() { return nullptr; }
};

// An edit of the work mirror kept as the state of the mirror paths it touched. Before the edit
// each path's entry (a file with its companion and attributes, or a whole folder) is set aside
// in the holding folder, or noted as absent; undo and redo then swap what is at those paths
// with what is held, so every byte and attribute comes back as it was.
class MirrorStep : public EditStep {
public:
    MirrorStep(std::string name, std::filesystem::path mirror, std::filesystem::path holding);
    ~MirrorStep() override;

    // Keeps the entry at path (inside the mirror) as it is now. A copy is held and the entry
    // stays, unless take is set: then the entry itself is moved into the holding folder (the
    // way removal works, so nothing is ever deleted). A path inside one kept already is
    // covered by it. false when the entry could not be kept.
    bool keep(const std::filesystem::path &path, bool take = false);
    // The tree's node of a kept entry as it is before the edit (null: there is none), so
    // that Undo need not read it again. Only the first for a path counts, and none for a
    // path kept as part of a folder.
    void keepNode(const std::filesystem::path &path, std::unique_ptr<core::NUTreeObject> node);
    bool empty() const { return paths_.empty(); }

    const std::string &name() const override { return name_; }
    bool undo() override { return swap(); }
    bool redo() override { return swap(); }
    std::optional<std::vector<std::string>> changedEntries() const override;
    std::vector<HeldNode> *heldNodes() override { return &nodes_; }

private:
    struct Kept {
        std::string relative; // inside the mirror, "/"-joined
        std::optional<std::filesystem::path> held; // nothing: no entry at the path
    };
    bool swap();
    std::filesystem::path holdingPath() const;

    std::string name_;
    std::filesystem::path mirror_;
    std::filesystem::path holding_;
    std::vector<Kept> paths_;
    std::vector<HeldNode> nodes_; // one per kept path
};

// The undo and redo stacks of one document. Held entries live in a holding folder of the
// work area beside the mirror, made when first needed and removed with the history (when the
// window closes). Saving does not touch the history.
class EditHistory {
public:
    explicit EditHistory(std::filesystem::path mirror);
    ~EditHistory();
    EditHistory(const EditHistory &) = delete;
    EditHistory &operator=(const EditHistory &) = delete;

    // A step for an edit about to be made of the mirror; nothing when no holding folder can be
    // made (the edit then goes on without undo, and the log says so).
    std::unique_ptr<MirrorStep> begin(std::string name);
    // A finished edit: it goes on the undo stack and the redo stack is dropped.
    void push(std::unique_ptr<EditStep> step);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // When the step Undo (Redo) would act on last moved, on one clock for every history of the
    // process: the larger of two histories' values is the one the user touched last. 0 when
    // there is nothing to undo (redo).
    std::uint64_t undoRecency() const { return undo_.empty() ? 0 : undo_.back().moved; }
    std::uint64_t redoRecency() const { return redo_.empty() ? 0 : redo_.back().moved; }
    std::string undoName() const; // "Undo Move", or "Undo" when there is nothing
    // The steps Undo and Redo would act on, or null.
    const EditStep *undoStep() const { return undo_.empty() ? nullptr : undo_.back().step.get(); }
    const EditStep *redoStep() const { return redo_.empty() ? nullptr : redo_.back().step.get(); }
    EditStep *undoStep() { return undo_.empty() ? nullptr : undo_.back().step.get(); }
    EditStep *redoStep() { return redo_.empty() ? nullptr : redo_.back().step.get(); }
    std::string redoName() const;
    // false when there was nothing to do or the step could not be done completely.
    bool undo();
    bool redo();
    // Drops both stacks and everything held (revert, close).
    void clear();
    // The same, the holding folder renamed aside and removed in the background (a window that
    // closes; see WorkArea::removeWorkDirectoryInBackground).
    void clearInBackground();

private:
    std::optional<std::filesystem::path> holding();
    void dropAll(bool inBackground);

    std::filesystem::path mirror_;
    struct Placed {
        std::unique_ptr<EditStep> step;
        std::uint64_t moved = 0; // see undoRecency()
    };
    std::optional<std::filesystem::path> holding_;
    std::vector<Placed> undo_;
    std::vector<Placed> redo_;
};

} // namespace quillane::document::edit
