// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "document/edit/DropValidation.h"
#include "document/edit/EditDelegate.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QMimeData;
class QUrl;

namespace quillane::core {
class NUTreeObject;
}
namespace quillane::document::edit {
class ArchiveEditor;
class CopyJobQueue;
} // namespace quillane::document::edit

namespace quillane::app {

class AttributesWindowController;
class EntryDragMimeData;
class ArchiveTreeView;
class FileListView;
class NUWindowController;
class OutlineDragHandler;
class ListDragHandler;

// Makes an archive window an editor: drops into the outline, drag-out from both views,
// Extract..., the context menu, the Delete key and the attribute editor. One per window, made
// by the window extension below; the model-level work is done by ArchiveEditor.
class EditingController : public QObject, public document::edit::EditDelegate {
    Q_OBJECT
public:
    explicit EditingController(NUWindowController &window);
    ~EditingController() override;

    static EditingController *of(const NUWindowController *window);

    NUWindowController &window() const { return window_; }
    document::edit::ArchiveEditor &editor() const { return *editor_; }
    document::edit::CopyJobQueue &copyJobs() const { return *jobs_; }

    // ----- drops into the outline
    // Where a drop at a point of the outline's viewport goes: a folder (nullptr for the top
    // level) and a child index. On a folder's row the drop goes into that folder, after its
    // children (intoRow); on a file's row nowhere (childIndex -1).
    struct DropTarget {
        core::NUTreeObject *parent = nullptr;
        int childIndex = -1;
        bool intoRow = false;
        // Viewport coordinates of the insertion line, or of the folder row to light up.
        QRect indicator;
    };
    DropTarget dropTargetAt(const QPoint &viewportPosition) const;
    document::edit::DragOrigin originOf(const QMimeData *data) const;
    document::edit::DropOperation validateDrop(
        const QMimeData *data, const DropTarget &target) const;
    // True when the drop was handled.
    bool acceptDrop(const QMimeData *data, const DropTarget &target);
    bool handleDropsFromFinder(const QList<QUrl> &urls, core::NUTreeObject *target);
    bool handleDropsFromApplication(const EntryDragMimeData &data, core::NUTreeObject *target);

    // ----- drags out of the window
    EntryDragMimeData *outlineDragData(const QList<core::NUTreeObject *> &nodes);
    EntryDragMimeData *listDragData(const QStringList &pathNames);
    // Writes the entries into folder on the window's thread; the names, whether or not each
    // copy worked.
    QStringList namesOfPromisedFilesDroppedAtDestination(
        const QStringList &pathNames, const std::filesystem::path &folder);
    // The list's way: one copy job per file on the window's worker, each waited for.
    QStringList namesOfPromisedFilesForDraggedRows(
        const QStringList &pathNames, const std::filesystem::path &folder);
    const QList<core::NUTreeObject *> &arrayOfDraggedNodes() const { return arrayOfDraggedNodes_; }

    // ----- commands
    QMenu *contextMenuFor(const QPoint &viewportPosition); // the caller owns the menu
    void showContextMenu(const QPoint &viewportPosition);
    void removeItems(const QList<core::NUTreeObject *> &nodes);
    void removeSelection();
    bool addDiskImage(const std::filesystem::path &image, core::NUTreeObject *target);
    void chooseAndAddDiskImage(core::NUTreeObject *target);
    void editAttributes(const QList<core::NUTreeObject *> &nodes);
    void editSelectedAttributes();
    QStringList extract(
        const QList<core::NUTreeObject *> &nodes, const std::filesystem::path &folder);
    void extractSelection();
    void extractAll();

    // ----- Edit > Undo and Redo: the editor's history, or the application's (Clean) when its
    // step is the newer one
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    QString undoTitle() const; // "Undo Remove 3 Items"
    QString redoTitle() const;
    // Brings the window's Edit > Undo and Redo items up to date with the history.
    void refreshUndoItems();

    core::NUTreeObject *nodeForPathName(const QString &pathName) const;
    // The entries the window's commands act on: the tree's selection, or the list's.
    QList<core::NUTreeObject *> commandNodes() const;

    // Files inside disk images can be read, never edited: true (and the status line says why)
    // when an edit would touch one of these nodes or put something below target.
    bool refusesDiskImageEdit(
        const QList<core::NUTreeObject *> &nodes, const core::NUTreeObject *target = nullptr);
    // The status line names the read-only state while the selection lies inside an image.
    void updateDiskImageStatus();

    // Where the program meets the user; tests replace these.
    using DuplicateQuestion = std::function<bool()>;
    using DuplicateAnswerer
        = std::function<document::edit::DuplicateDecision(const document::edit::DuplicateClash &)>;
    using FolderChooser = std::function<QString(QWidget *parent, const QString &title)>;
    using ImageChooser = std::function<QString(QWidget *parent)>;
    using AttributesRunner = std::function<void(AttributesWindowController &editor)>;
    static void setDuplicateQuestion(DuplicateQuestion question);
    // Answers the per-item question of drops and Add Files… (without one, the duplicate
    // question above answers it when set, else the alert below asks).
    static void setDuplicateAnswerer(DuplicateAnswerer answerer);
    static void setFolderChooser(FolderChooser chooser);
    static void setImageChooser(ImageChooser chooser);
    static void setAttributesRunner(AttributesRunner runner);
    // How long a promised-files drop lets the source write (2.0 s).
    static void setPromiseWait(int milliseconds);

    // The duplicate question as an alert.
    static bool askReplaceDuplicates(QWidget *parent);
    // The per-item question as an alert: Replace, Skip, Keep Both or Cancel, with "Apply to
    // all" while more clashes follow.
    static document::edit::DuplicateDecision askAboutDuplicate(
        QWidget *parent, const document::edit::DuplicateClash &clash);

    // EditDelegate
    bool replaceDuplicates() override;
    document::edit::DuplicateDecision decideDuplicate(
        const document::edit::DuplicateClash &clash) override;
    void treeWillChange() override;
    void treeDidChange() override;
    void entryDidChange(core::NUTreeObject *node) override;
    void entriesDidChange(const std::optional<std::vector<std::string>> &entries) override;
    void setDirty(bool recount) override;
    void historyDidChange() override;

Q_SIGNALS:
    // An edit was made, undone or redone, or the history was dropped.
    void historyChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class HistoryChoice { None, Document, Application };
    HistoryChoice undoChoice() const;
    HistoryChoice redoChoice() const;

    void watchDiskImageSelection();
    // A node that is a disk image or lies inside one: nothing may be put below it.
    static bool insideDiskImage(const core::NUTreeObject *node);

    QList<core::NUTreeObject *> nodesForPathNames(
        const NUWindowController &window, const QStringList &pathNames) const;

    NUWindowController &window_;
    // The views may go before this object when the window is destroyed.
    QPointer<ArchiveTreeView> outlineView_;
    QPointer<FileListView> tableView_;
    std::unique_ptr<document::edit::ArchiveEditor> editor_;
    std::unique_ptr<document::edit::CopyJobQueue> jobs_;
    std::unique_ptr<OutlineDragHandler> outlineHandler_;
    std::unique_ptr<ListDragHandler> listHandler_;
    quint64 windowId_ = 0;
    QList<core::NUTreeObject *> arrayOfDraggedNodes_;
    std::filesystem::path dirUrlOfPromisedFiles_;
    QStringList promisedFiles_;
};

} // namespace quillane::app
