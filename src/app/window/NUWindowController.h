// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QPoint;
class QHeaderView;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTabWidget;
class QToolBar;

namespace Ui {
class NUWindow;
}

namespace quillane::core {
class NUTreeObject;
}

namespace quillane::document {
class PackrillDocument;
}

namespace quillane::app {

class EntryDetails;
class FileListFilter;
class FileListModel;
class ArchiveTreeView;
class FileListView;
class ArchiveTreeModel;
class PreviewWindowController;

// The window of one open archive: the tree tab (folders and files) and the list tab (every
// file, for searching), the total size, and the services every edit ends with (path fix-up,
// dirty marking, size recount). Editing commands live in their own files and reach the
// window through this interface and WindowExtension; the window owns its document.
class NUWindowController : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kTreeTab = 0;
    static constexpr int kListTab = 1;

    explicit NUWindowController(
        std::unique_ptr<document::PackrillDocument> document, QWidget *parent = nullptr);
    ~NUWindowController() override;

    document::PackrillDocument *document() const { return document_.get(); }
    ArchiveTreeView *nuOutlineView() const;
    FileListView *nuTableView() const;
    ArchiveTreeModel *treeModel() const { return treeModel_; }
    // The Packed, Ratio, Format and Comment columns' source; forget an entry after a change.
    EntryDetails &entryDetails() const { return *details_; }
    FileListModel *listModel() const { return listModel_; }
    FileListFilter *listFilter() const { return listFilter_; }
    QTabWidget *tabView() const;
    QLineEdit *searchField() const;
    QProgressBar *activityIndicator() const;
    // The status bar's permanent texts: "86 files, 886 KiB", the selection ("3 selected,
    // 12 KiB") and, while a search filters the list, "5 of 86 shown".
    QLabel *totalSizeLabel() const;
    QLabel *selectionLabel() const { return selectionLabel_; }
    QLabel *searchLabel() const { return searchLabel_; }
    void updateStatus();
    // A passing message in the status bar ("No preview for S16 files").
    void showStatusMessage(const QString &text);

    // The toolbar's commands. The window triggers Preview and Info itself; the editing code
    // connects the others (they stay disabled in a window without it).
    enum class WindowAction { AddFiles, AddFolder, Extract, Delete, Preview, Info };
    QAction *windowAction(WindowAction action) const;
    QToolBar *mainToolBar() const { return toolBar_; }
    // Edit > Select All and Find.
    void selectAllEntries();
    void focusSearchField();

    // Writes an entry's comment as an edit of the archive (undoable); false when it was not
    // written (the user was told why). Set by the editing code; More Info edits through it.
    using CommentEditor = std::function<bool(const QString &pathName, const QString &text)>;
    void setCommentEditor(CommentEditor editor) { commentEditor_ = std::move(editor); }
    const CommentEditor &commentEditor() const { return commentEditor_; }

    // The header's column menu; tests run it here instead of popping it up.
    using ColumnMenuRunner = std::function<void(QMenu &menu)>;
    static void setColumnMenuRunner(ColumnMenuRunner runner);
    // Selects these entries in the tree tab, opening the folders above them.
    void selectInTree(const QStringList &pathNames);

    // Open archive windows, oldest first; titles add the folder while two share a name.
    static QList<NUWindowController *> openWindows();
    void updateTitle();

    // The window's archive file.
    std::filesystem::path archivePath() const;
    // The mirror path of an entry: archiveInSituPath followed by its pathName.
    std::filesystem::path mirrorPath(const core::NUTreeObject &node) const;
    std::filesystem::path mirrorPath(const QString &pathName) const;

    std::uint64_t totalSize() const { return totalSize_; }
    std::uint64_t archiveSize() const;
    void setDirty();
    // An edit, Undo or Redo changed these mirror entries (nothing: it cannot say which); the
    // tree shows them as they are. The list tab follows from the tree when it is next shown.
    void entriesChanged(const std::optional<std::vector<std::string>> &entries);
    void fixLinksAndPaths();

    // The entry the window's commands act on: the current row of the visible tab.
    core::NUTreeObject *selectedNode() const;
    QString selectedPathName() const;
    // Tree nodes of the selected rows of the tree tab, in row order.
    QList<core::NUTreeObject *> selectedNodes() const;

    void handleSearchQuery();
    void handleDoubleClick();
    void previewSelection();
    void moreInfoForSelection();

    // Presents an error value in an alert on this window.
    void showError(const Error &error);
    void startAnimation();
    void stopAnimation();

    // Saves on a worker thread (a progress dialog shows after half a second); done gets the
    // outcome on this thread. A save already running is not started twice.
    void saveDocument(std::function<void(bool)> done = {});
    bool isSaving() const { return saving_; }
    // True while the window must not change its document: a save is running, or the
    // document is read-only (a damaged archive).
    bool isBusy() const;
    bool isReadOnly() const;

    // File > Revert to Saved: asks first, then reopens the archive from disk, dropping every
    // change and the edit history.
    void askRevertToSaved();
    bool canRevertToSaved() const;
    bool revertToSaved();
    // Tests answer the revert question here instead of an alert.
    using RevertQuestion = std::function<bool()>;
    static void setRevertQuestion(RevertQuestion question);

    // Whether the archive file is no longer the one opened or last saved (its size,
    // modification time or inode differ, or it is gone): another program wrote it.
    bool archiveChangedOnDisk() const;
    // The question a save asks then; tests answer it here instead of an alert.
    enum class ChangedOnDiskAnswer { SaveAnyway, Revert, Cancel };
    using ChangedOnDiskQuestion = std::function<ChangedOnDiskAnswer()>;
    static void setChangedOnDiskQuestion(ChangedOnDiskQuestion question);

    // Previews this window has open; one per file name.
    QList<PreviewWindowController *> previewWindows() const;
    PreviewWindowController *previewWindowTitled(const QString &title) const;
    void addPreviewWindow(std::unique_ptr<PreviewWindowController> preview);

    // Alerts go to this function instead of a modal box when set (tests).
    using ErrorSink = std::function<void(const Error &)>;
    void setErrorSink(ErrorSink sink) { errorSink_ = std::move(sink); }

Q_SIGNALS:
    // The selection, the search or the busy state changed (the status bar was redone).
    void statusChanged();
    void documentSaved(bool ok);
    void dirtyChanged(bool dirty);
    // The document was read again from its file: entries held elsewhere are gone.
    void reverted();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Fills the list tab's model from the document's list of every file, or brings it up to
    // date with the tree after edits (their entries only), unless it is up to date.
    void loadFileList();
    void awakeFromNib();
    void updateTotalSize();
    void makeToolBar();
    void setUpColumns();
    void saveColumns() const;
    // The header's menu: a check box per column (all but Name) that shows or hides it.
    void showColumnMenu(QHeaderView *header, const QPoint &position);
    void makeStatusBar();
    static void updateAllTitles();
    void rememberDiskState();
    ChangedOnDiskAnswer askChangedOnDisk();
    // After a save that closing started has failed: true when the user chooses to close the
    // window anyway, dropping the changes (the archive file stays as it was).
    bool askCloseWithoutSaving(const Error &error);

    std::unique_ptr<Ui::NUWindow> ui_;
    std::unique_ptr<EntryDetails> details_;
    std::unique_ptr<document::PackrillDocument> document_;
    ArchiveTreeModel *treeModel_;
    FileListModel *listModel_;
    FileListFilter *listFilter_;
    std::uint64_t totalSize_ = 0;
    std::uint64_t fileCount_ = 0;
    bool treeChanging_ = false; // between the tree model's reset signals
    QToolBar *toolBar_ = nullptr;
    QList<QAction *> actions_; // by WindowAction
    QLabel *totalSizeLabel_ = nullptr;
    QLabel *selectionLabel_ = nullptr;
    QLabel *searchLabel_ = nullptr;
    bool listLoaded_ = false; // the list model holds a list of every file
    // What edits changed since the list model was last brought up to date: their entries, or
    // (stale) anything, so that the whole list is made again from the tree.
    std::vector<std::string> changedEntries_;
    bool listIsStale_ = false;
    bool saving_ = false;
    bool closeAfterSave_ = false;
    bool discardOnClose_ = false; // the user chose to close after a failed save
    QList<QPointer<PreviewWindowController>> previews_;
    ErrorSink errorSink_;
    CommentEditor commentEditor_;
    struct DiskState {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator==(const DiskState &) const = default;
    };
    std::optional<DiskState> diskState_; // nothing for an archive not yet on disk
};

} // namespace quillane::app
