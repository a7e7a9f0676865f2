// SPDX-License-Identifier: Apache-2.0
#include "app/window/NUWindowController.h"

#include "app/AppMenus.h"
#include "app/BackgroundTask.h"
#include "app/ErrorAlert.h"
#include "app/RecentDocuments.h"
#include "app/preview/PreviewWindowController.h"
#include "app/window/ArchiveSize.h"
#include "app/window/ArchiveTreeModel.h"
#include "app/window/ArchiveTreeView.h"
#include "app/window/EntryColumns.h"
#include "app/window/EntryCommands.h"
#include "app/window/EntryDetails.h"
#include "app/window/FileListFilter.h"
#include "app/window/FileListModel.h"
#include "app/window/FileListView.h"
#include "app/window/ViewTiming.h"
#include "app/window/WindowExtension.h"
#include "app/window/WindowTexts.h"
#include "base/PhaseTiming.h"
#include "core/tree/NUTree.h"
#include "document/PackrillDocument.h"
#include "document/edit/TreeEntries.h"

#include "ui_NUWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <atomic>

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace quillane::app {

using core::NUTreeObject;

namespace {
// Runs one archive window: it ties the document to a tree tab and a list tab, keeps counts, total
// size and title current, and carries saving, reverting and closing. Edits arrive through setDirty
// and entriesChanged; the first refreshes size and title mark, the second notes which list rows
// are out of date until loadFileList needs them. Saving runs as a background task while saving_
// blocks a second save, a revert and closing, and its finishing function settles what a close
// asked for meanwhile. The file-local statics hold the list of open windows and the replaceable
// questions.
NUWindowController::ColumnMenuRunner &columnMenuRunner()
{
    static NUWindowController::ColumnMenuRunner runner;
    return runner;
}

// Each window enters itself in its constructor and leaves in its destructor, so the pointers here
// belong to living windows. The list does not own them.
QList<NUWindowController *> &windowRegistry()
{
    static QList<NUWindowController *> windows;
    return windows;
}

// Files of the tree as a save stores them: a disk image is one file, what lies inside it
// none of its own.
std::uint64_t countFiles(const core::TreeRoots &roots)
{
    std::uint64_t count = 0;
    std::vector<const NUTreeObject *> pending;
    for (const auto &root : roots)
        pending.push_back(root.get());
    while (!pending.empty()) {
        const NUTreeObject *node = pending.back();
        pending.pop_back();
        // Tested before the children, so a disk image counts as one and its contents are never put
        // on the stack.
        if (node->isLeaf() || node->isDiskImage()) {
            ++count;
            continue;
        }
        if (const auto *children = node->children()) {
            for (const auto &child : *children)
                pending.push_back(static_cast<const NUTreeObject *>(child.get()));
        }
    }
    return count;
}

// Bytes of the files at and below a node (a folder's files, an image's own size).
std::uint64_t bytesBelow(const NUTreeObject &node)
{
    // Stopping at a disk image keeps its contents from being added on top of its own size. An
    // entry picked inside an image still gives its own size.
    if (node.isLeaf() || node.isDiskImage() || node.isInsideDiskImage())
        return node.size();
    std::uint64_t bytes = 0;
    if (const auto *children = node.children()) {
        for (const auto &child : *children)
            bytes += bytesBelow(*static_cast<const NUTreeObject *>(child.get()));
    }
    return bytes;
}
} // namespace

QList<NUWindowController *> NUWindowController::openWindows()
{
    return windowRegistry();
}

// The order matters: the labels have to exist before awakeFromNib, which already writes the counts
// to them, and the details need the document. Menus and extensions come after that and find the
// models, views and toolbar actions in place.
NUWindowController::NUWindowController(
    std::unique_ptr<document::PackrillDocument> document, QWidget *parent)
    : QMainWindow(parent)
    , ui_(std::make_unique<Ui::NUWindow>())
    , document_(std::move(document))
    , treeModel_(new ArchiveTreeModel(this))
    , listModel_(new FileListModel(this))
    , listFilter_(new FileListFilter(this))
{
    ui_->setupUi(this);
    details_ = std::make_unique<EntryDetails>(document_.get());
    setAttribute(Qt::WA_DeleteOnClose);
    makeToolBar();
    makeStatusBar();
    windowRegistry().append(this);
    awakeFromNib();
    AppMenus::install(this, this);
    for (const auto &extend : WindowExtension::all())
        extend(*this);
    // A new window can share its file name with one already open, and then the older window's
    // title needs its folder as well.
    updateAllTitles();
}

NUWindowController::~NUWindowController()
{
    // Leaves the list before the titles are renewed, so this window is not touched and another of
    // the same file name can drop its folder again.
    windowRegistry().removeAll(this);
    updateAllTitles();
    // The views outlive the document (they go with the QWidget base): leave them nothing to read.
    treeModel_->setRoots(nullptr);
    listModel_->setRecords({});
    treeModel_->setDetails(nullptr);
    listModel_->setDetails(nullptr);
    // A preview belongs to its archive window and goes with it.
    for (const auto &preview : previews_)
        delete preview.data();
    // The window goes at once: its mirror (100,000 files take seconds to minutes to remove) is
    // renamed aside and removed in the background; what a quit leaves of it the next start
    // sweeps.
    document_->removeMirrorInBackground();
}

void NUWindowController::awakeFromNib()
{
    PhaseTimer timer;
    // Both models borrow the same details object, so an entry shown in both tabs is read once.
    treeModel_->setDetails(details_.get());
    listModel_->setDetails(details_.get());
    treeModel_->setRoots(&document_->arrayOfRootObjects());
    ui_->nuOutlineView->setModel(treeModel_);
    listFilter_->setSourceModel(listModel_);
    ui_->nuTableView->setModel(listFilter_);
    // The list has no rows yet, so this only records the order; later setRecords calls sort by it.
    ui_->nuTableView->sortByColumn(static_cast<int>(EntryColumn::Name), Qt::AscendingOrder);
    setUpColumns();
    timer.step("window: models and columns");

    ui_->activityIndicator->hide();
    ViewTiming::watch(ui_->nuOutlineView, "tree");
    ViewTiming::watch(ui_->nuTableView, "list");
    connect(
        ui_->searchField, &QLineEdit::textChanged, this, &NUWindowController::handleSearchQuery);
    connect(ui_->nuOutlineView, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex &index) {
            if (const NUTreeObject *node = treeModel_->nodeForIndex(index); node && node->isLeaf())
                handleDoubleClick();
        });
    connect(ui_->nuTableView, &QAbstractItemView::doubleClicked, this,
        &NUWindowController::handleDoubleClick);
    connect(ui_->nuOutlineView, &ArchiveTreeView::previewRequested, this,
        &NUWindowController::previewSelection);
    connect(ui_->nuTableView, &FileListView::previewRequested, this,
        &NUWindowController::previewSelection);
    connect(ui_->nuOutlineView, &ArchiveTreeView::activatedWithKeyboard, this,
        &NUWindowController::handleDoubleClick);
    connect(ui_->nuTableView, &FileListView::activatedWithKeyboard, this,
        &NUWindowController::handleDoubleClick);

    // setModel creates the selection model, so these connections have to follow it. Setting
    // another model later would bring a new selection model without them.
    connect(ui_->nuOutlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &NUWindowController::updateStatus);
    connect(ui_->nuTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &NUWindowController::updateStatus);
    // While the tree changes shape its rows are not to be read: the counts wait for the end.
    connect(treeModel_, &QAbstractItemModel::modelAboutToBeReset, this,
        [this] { treeChanging_ = true; });
    // The flag is cleared first, since updateTotalSize skips the file count and updateStatus does
    // nothing while it is set.
    connect(treeModel_, &QAbstractItemModel::modelReset, this, [this] {
        treeChanging_ = false;
        updateTotalSize();
    });
    // Filtering, sorting and reloading can change the rows behind the counts without a
    // selectionChanged signal.
    connect(
        listFilter_, &QAbstractItemModel::layoutChanged, this, &NUWindowController::updateStatus);
    connect(listFilter_, &QAbstractItemModel::modelReset, this, &NUWindowController::updateStatus);
    connect(ui_->tabView, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == kListTab)
            loadFileList(); // it shows every file as the tree has them, edits included
        updateStatus();
    });

    timer.step("window: connections");
    // The tree is what the open wrote: its sizes give the total without a walk of the mirror.
    totalSize_ = archiveSizeKiB(document_->arrayOfRootObjects());
    updateTotalSize();
    timer.step("window: total size");
    updateTitle();
    rememberDiskState();
    timer.step("window: title and disk state");
    // The list tab's rows and sort keys are made once the window is on screen, from what the
    // open wrote, so that the first search keystroke only filters.
    if (document_->allFileEntries())
        QTimer::singleShot(0, this, [this] {
            // A search or a switch to the list tab can have loaded the list first.
            if (!listLoaded_)
                loadFileList();
        });
}

namespace {
constexpr const char *kTreeColumnsKey = "ArchiveWindow/treeColumns";
constexpr const char *kListColumnsKey = "ArchiveWindow/listColumns";

std::unique_ptr<QSettings> columnSettings()
{
    return std::make_unique<QSettings>(QStringLiteral("Quillane"), QStringLiteral("Quillane"));
}
} // namespace

// Default widths come first, then the saved state over them, then the connections that save.
// Connecting earlier would write the settings while they are still being applied.
void NUWindowController::setUpColumns()
{
    QHeaderView *tree = ui_->nuOutlineView->header();
    QHeaderView *list = ui_->nuTableView->horizontalHeader();
    // At least as wide as the column's title, which is longer in some languages.
    for (int column = 0; column < kEntryColumnCount; ++column) {
        const int width = std::max(
            entryColumnWidth(static_cast<EntryColumn>(column)), tree->sectionSizeHint(column));
        ui_->nuOutlineView->setColumnWidth(column, width);
        ui_->nuTableView->setColumnWidth(column, width);
    }
    tree->setStretchLastSection(true);
    tree->setSectionsMovable(true);
    // Keeps the name column, which carries the tree's branches, at the left.
    tree->setFirstSectionMovable(false);
    list->setSectionsMovable(true);
    // The order, widths and visibility the user left last time, for every new window.
    const auto settings = columnSettings();
    // With nothing saved yet the byte array is empty, restoreState refuses it and the defaults
    // above stay.
    tree->restoreState(settings->value(QString::fromLatin1(kTreeColumnsKey)).toByteArray());
    list->restoreState(settings->value(QString::fromLatin1(kListColumnsKey)).toByteArray());
    // Whatever the saved state says, the name stays visible; the column menu offers no item to
    // bring it back.
    tree->setSectionHidden(static_cast<int>(EntryColumn::Name), false);
    list->setSectionHidden(static_cast<int>(EntryColumn::Name), false);
    // The tree sorts on a header click (folders first); until then it shows the plain order.
    tree->setSectionsClickable(true);
    tree->setSortIndicatorShown(false);
    connect(tree, &QHeaderView::sectionClicked, this, [this, tree](int column) {
        // The first click on a column sorts ascending, the second descending, the third ascending
        // again; a click on another column starts over.
        const Qt::SortOrder order
            = treeModel_->sortColumn() == column && treeModel_->sortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
        tree->setSortIndicatorShown(true);
        tree->setSortIndicator(column, order);
        treeModel_->sort(column, order);
    });
    // Both headers share one handling, and each captured pointer tells the menu which view it acts
    // on.
    for (QHeaderView *header : { tree, list }) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint &position) { showColumnMenu(header, position); });
        connect(header, &QHeaderView::sectionMoved, this, &NUWindowController::saveColumns);
        connect(header, &QHeaderView::sectionResized, this, &NUWindowController::saveColumns);
    }
}

// Stores both headers whichever of them changed. All windows write the same two keys, so the last
// change in any of them is what a new window starts with.
void NUWindowController::saveColumns() const
{
    const auto settings = columnSettings();
    settings->setValue(
        QString::fromLatin1(kTreeColumnsKey), ui_->nuOutlineView->header()->saveState());
    settings->setValue(
        QString::fromLatin1(kListColumnsKey), ui_->nuTableView->horizontalHeader()->saveState());
}

void NUWindowController::showColumnMenu(QHeaderView *header, const QPoint &position)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("columnMenu"));
    // Taken from the header, so the list's menu includes its additional folder column without a
    // special case.
    QAbstractItemModel *model = header->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (column == static_cast<int>(EntryColumn::Name))
            continue; // the name always shows
        QAction *item
            = menu.addAction(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        item->setCheckable(true);
        item->setChecked(!header->isSectionHidden(column));
        connect(item, &QAction::toggled, this, [this, header, column](bool shown) {
            header->setSectionHidden(column, !shown);
            // A section shown again with hardly any width would be impossible to see or grab.
            // Below 20 pixels it gets its default width, or 120 for the folder column, which has
            // no EntryColumn value.
            if (shown && header->sectionSize(column) < 20)
                header->resizeSection(column,
                    column < kEntryColumnCount ? entryColumnWidth(static_cast<EntryColumn>(column))
                                               : 120);
            saveColumns();
        });
    }
    // An installed runner receives the finished menu in place of the modal exec. The menu lives on
    // the stack, so the runner must not keep it or its actions.
    if (columnMenuRunner())
        columnMenuRunner()(menu);
    else
        menu.exec(header->mapToGlobal(position));
}

void NUWindowController::setColumnMenuRunner(ColumnMenuRunner runner)
{
    columnMenuRunner() = std::move(runner);
}

void NUWindowController::makeToolBar()
{
    toolBar_ = addToolBar(tr("Archive"));
    toolBar_->setObjectName(QStringLiteral("mainToolBar"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar_->setMovable(false);
    struct Item {
        WindowAction action;
        QString text;
        const char *objectName;
        const char *icon;
        QStyle::StandardPixmap fallback;
    };
    // The rows have to follow the order of the WindowAction values, because windowAction uses the
    // value as a position in actions_.
    const Item items[] = {
        { WindowAction::AddFiles, tr("Add Files…"), "addFilesAction", "list-add",
            QStyle::SP_FileDialogNewFolder },
        { WindowAction::AddFolder, tr("Add Folder…"), "addFolderAction", "folder-new",
            QStyle::SP_FileDialogNewFolder },
        { WindowAction::Extract, tr("Extract…"), "extractAction", "archive-extract",
            QStyle::SP_DialogSaveButton },
        { WindowAction::Delete, tr("Delete"), "deleteAction", "edit-delete", QStyle::SP_TrashIcon },
        { WindowAction::Preview, tr("Preview"), "previewAction", "document-preview",
            QStyle::SP_FileDialogContentsView },
        { WindowAction::Info, tr("Info"), "infoAction", "dialog-information",
            QStyle::SP_MessageBoxInformation },
    };
    for (const Item &item : items) {
        const QIcon icon = QIcon::fromTheme(
            QString::fromLatin1(item.icon), style()->standardIcon(item.fallback));
        auto *action = new QAction(icon, item.text, this);
        action->setObjectName(QString::fromLatin1(item.objectName));
        // Until the editing code takes them, the editing commands do nothing.
        action->setEnabled(
            item.action == WindowAction::Preview || item.action == WindowAction::Info);
        actions_ << action;
        // Add Folder… lives in the Archive menu; the toolbar keeps to the five main commands.
        if (item.action != WindowAction::AddFolder)
            toolBar_->addAction(action);
    }
    connect(windowAction(WindowAction::Preview), &QAction::triggered, this,
        &NUWindowController::previewSelection);
    connect(windowAction(WindowAction::Info), &QAction::triggered, this,
        &NUWindowController::moreInfoForSelection);
}

QAction *NUWindowController::windowAction(WindowAction action) const
{
    // A position outside the list gives a null pointer.
    return actions_.value(static_cast<int>(action));
}

void NUWindowController::makeStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    selectionLabel_ = new QLabel(this);
    selectionLabel_->setObjectName(QStringLiteral("selectionLabel"));
    totalSizeLabel_ = new QLabel(this);
    totalSizeLabel_->setObjectName(QStringLiteral("totalSizeLabel"));
    searchLabel_ = new QLabel(this);
    searchLabel_->setObjectName(QStringLiteral("searchLabel"));
    for (QLabel *label : { selectionLabel_, searchLabel_, totalSizeLabel_ })
        label->setContentsMargins(8, 0, 8, 0);
    // Passing messages take the left; the counts stay on the right.
    bar->addPermanentWidget(searchLabel_);
    bar->addPermanentWidget(selectionLabel_);
    bar->addPermanentWidget(totalSizeLabel_);
}

void NUWindowController::showStatusMessage(const QString &text)
{
    // The message goes away by itself after 8 seconds.
    statusBar()->showMessage(text, 8000);
}

// Recomputes the selection summary from the tab in front, and the search summary, which belongs to
// the list tab. It is connected to many signals and depends only on the present state, so running
// it repeatedly does no harm.
void NUWindowController::updateStatus()
{
    if (treeChanging_)
        return;
    std::uint64_t count = 0, bytes = 0;
    if (ui_->tabView->currentIndex() == kListTab) {
        // Asks for the Size cell of each selected row, so that the sort role below gives the byte
        // count as a number.
        const QModelIndexList rows
            = ui_->nuTableView->selectionModel()->selectedRows(static_cast<int>(EntryColumn::Size));
        for (const QModelIndex &row : rows) {
            ++count;
            bytes += row.data(kSortRole).toULongLong();
        }
    } else {
        for (const NUTreeObject *node : selectedNodes()) {
            ++count;
            bytes += bytesBelow(*node);
        }
    }
    selectionLabel_->setText(window_texts::selectionSummary(count, bytes));
    selectionLabel_->setVisible(count > 0);
    const bool filtering
        = ui_->tabView->currentIndex() == kListTab && !listFilter_->searchText().isEmpty();
    // Matching rows come from the filter, the number of all rows from the model under it.
    searchLabel_->setText(filtering
            ? window_texts::searchSummary(static_cast<std::uint64_t>(listFilter_->rowCount()),
                static_cast<std::uint64_t>(listModel_->rowCount()))
            : QString());
    searchLabel_->setVisible(filtering);
    Q_EMIT statusChanged();
}

void NUWindowController::selectAllEntries()
{
    // In the search field the shortcut selects its text, as in any field.
    if (ui_->searchField->hasFocus()) {
        ui_->searchField->selectAll();
        return;
    }
    // In the list this selects the rows that pass the filter, not the whole archive.
    if (ui_->tabView->currentIndex() == kListTab)
        ui_->nuTableView->selectAll();
    else
        ui_->nuOutlineView->selectAll();
}

void NUWindowController::focusSearchField()
{
    ui_->searchField->setFocus(Qt::ShortcutFocusReason);
    ui_->searchField->selectAll();
}

ArchiveTreeView *NUWindowController::nuOutlineView() const
{
    return ui_->nuOutlineView;
}

FileListView *NUWindowController::nuTableView() const
{
    return ui_->nuTableView;
}

QTabWidget *NUWindowController::tabView() const
{
    return ui_->tabView;
}

QLineEdit *NUWindowController::searchField() const
{
    return ui_->searchField;
}

QProgressBar *NUWindowController::activityIndicator() const
{
    return ui_->activityIndicator;
}

QLabel *NUWindowController::totalSizeLabel() const
{
    return totalSizeLabel_;
}

std::filesystem::path NUWindowController::archivePath() const
{
    return document_->originalURL();
}

std::filesystem::path NUWindowController::mirrorPath(const NUTreeObject &node) const
{
    return document_->fileForPathName(node.pathName());
}

std::filesystem::path NUWindowController::mirrorPath(const QString &pathName) const
{
    // Entries inside disk images have no mirror file: the document writes one on demand.
    return document_->fileForPathName(pathName.toStdString());
}

std::uint64_t NUWindowController::archiveSize() const
{
    // Without a mirror folder there is nothing to measure.
    if (!document_ || document_->archiveInSituPath().empty())
        return 0;
    // Measures the files of the mirror; the overload used elsewhere takes the sizes from the
    // tree's nodes.
    return archiveSizeKiB(document_->archiveInSituPath());
}

void NUWindowController::updateTotalSize()
{
    // During a tree change the previous count stays in the label; the modelReset handler calls
    // this again and counts anew.
    if (!treeChanging_)
        fileCount_ = document_ ? countFiles(document_->arrayOfRootObjects()) : 0;
    totalSizeLabel_->setText(window_texts::archiveSummary(fileCount_, totalSize_));
    updateStatus();
}

bool NUWindowController::isReadOnly() const
{
    return document_->isReadOnly();
}

// Opening, closing or saving one window can change whether another still needs its folder in the
// title, so all are renewed together.
void NUWindowController::updateAllTitles()
{
    for (NUWindowController *window : windowRegistry())
        window->updateTitle();
}

void NUWindowController::updateTitle()
{
    const auto path = document_->originalURL();
    const QString name
        = path.empty() ? tr("Untitled") : QString::fromStdString(path.filename().string());
    // Two windows of archives of the same name tell themselves apart by their folders.
    bool shared = false;
    // Only the last path component is compared: "/a/X.shk" and "/b/X.shk" both get their folder.
    // An untitled document has an empty path and never matches.
    for (const NUWindowController *other : windowRegistry()) {
        if (other != this && !path.empty()
            && other->document_->originalURL().filename() == path.filename())
            shared = true;
    }
    const QString folder = shared
        ? window_texts::shortFolder(QFileInfo(QString::fromStdString(path.string())).absolutePath())
        : QString();
    setWindowTitle(window_texts::windowTitle(name, folder, document_->isReadOnly()));
    if (!path.empty())
        setWindowFilePath(QString::fromStdString(path.string()));
    setWindowModified(document_->isDirty());
}

bool NUWindowController::isBusy() const
{
    // A read-only archive counts as busy for good, so one question covers both reasons not to
    // edit.
    return saving_ || document_->isReadOnly();
}

// To be called after the edit has reached the tree, since the total is added up from its nodes.
void NUWindowController::setDirty()
{
    setWindowModified(true);
    document_->setIsDirty(true);
    // Every edit leaves each node with its file's size (new nodes are read from their files,
    // moved ones keep theirs, Undo and Redo put back the nodes they took or read them): the
    // total comes from the tree, not from a walk of the mirror (seconds at 100,000 files).
    totalSize_ = archiveSizeKiB(document_->arrayOfRootObjects());
    updateTotalSize();
    Q_EMIT dirtyChanged(true);
}

void NUWindowController::entriesChanged(const std::optional<std::vector<std::string>> &entries)
{
    // No value means the extent of the change is unknown, and the whole list is rebuilt. Once that
    // is due, single paths are no longer collected, as the rebuild covers them.
    if (!entries)
        listIsStale_ = true;
    else if (!listIsStale_)
        changedEntries_.insert(changedEntries_.end(), entries->begin(), entries->end());
    // A list on screen follows at once, once the edit is through (an added disk image gets
    // its type after its step).
    if (ui_->tabView->currentIndex() == kListTab)
        QTimer::singleShot(0, this, [this] { loadFileList(); });
}

void NUWindowController::fixLinksAndPaths()
{
    core::NUTree::fixLinksAndPaths(document_->arrayOfRootObjects());
}

QString NUWindowController::selectedPathName() const
{
    if (ui_->tabView->currentIndex() == kListTab) {
        const QModelIndex current = ui_->nuTableView->currentIndex();
        const QModelIndexList rows = ui_->nuTableView->selectionModel()->selectedRows();
        // The first selected row wins; the current cell serves when no row is selected.
        const QModelIndex index = rows.isEmpty() ? current : rows.first();
        return index.isValid() ? index.data(kPathNameRole).toString() : QString();
    }
    const NUTreeObject *node = selectedNode();
    return node ? QString::fromStdString(node->pathName()) : QString();
}

NUTreeObject *NUWindowController::selectedNode() const
{
    // The list holds records, not nodes, so its selection is found in the tree by path.
    if (ui_->tabView->currentIndex() == kListTab)
        return treeModel_->nodeForIndex(treeModel_->indexForPath(selectedPathName()));
    const QList<NUTreeObject *> nodes = selectedNodes();
    if (!nodes.isEmpty())
        return nodes.first();
    // With nothing selected, the row holding the keyboard focus stands in.
    return treeModel_->nodeForIndex(ui_->nuOutlineView->currentIndex());
}

QList<NUTreeObject *> NUWindowController::selectedNodes() const
{
    // Row order as the tree shows it: by the rows from the top level down.
    const auto rowPath = [](QModelIndex index) {
        std::vector<int> path;
        for (; index.isValid(); index = index.parent())
            path.insert(path.begin(), index.row());
        return path;
    };
    QModelIndexList rows = ui_->nuOutlineView->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
        [&](const QModelIndex &a, const QModelIndex &b) { return rowPath(a) < rowPath(b); });
    QList<NUTreeObject *> nodes;
    for (const QModelIndex &row : rows) {
        if (NUTreeObject *node = treeModel_->nodeForIndex(row))
            nodes << node;
    }
    return nodes;
}

// Keeps tab and filter in step with the search field. It reads the text from the field itself, so
// revertToSaved can call it to apply the present search to new contents.
void NUWindowController::handleSearchQuery()
{
    const QString text = ui_->searchField->text();
    if (text.isEmpty()) {
        // Back to the tree as it was left, its folders open and its rows selected; what was
        // picked in the list becomes the tree's selection, with its folders opened.
        QStringList picked;
        // Has to happen before the filter is cleared and the tab changed, as the picks are read
        // from the list while it is still in front.
        if (ui_->tabView->currentIndex() == kListTab) {
            for (const QModelIndex &row : ui_->nuTableView->selectionModel()->selectedRows())
                picked << row.data(kPathNameRole).toString();
        }
        listFilter_->setSearchText(QString());
        ui_->tabView->setCurrentIndex(kTreeTab);
        if (!picked.isEmpty())
            selectInTree(picked);
        return;
    }
    // The file list comes from what the open wrote; it is read from the mirror again only
    // after a change to the archive. Each keystroke only filters it.
    ViewTiming::inputArrived(ui_->nuTableView);
    loadFileList();
    listFilter_->setSearchText(text);
    // When this changes the tab, currentChanged calls loadFileList again, which finds the list
    // current and returns.
    ui_->tabView->setCurrentIndex(kListTab);
}

// Gathers all the rows into one selection and applies it in a single step, so the selection model
// changes once and not for each path.
void NUWindowController::selectInTree(const QStringList &pathNames)
{
    QItemSelection selection;
    QModelIndex first;
    for (const QString &pathName : pathNames) {
        const QModelIndex index = treeModel_->indexForPath(pathName);
        // A path the tree does not know is passed over.
        if (!index.isValid())
            continue;
        // Opens the parents from the inside out; without this the selected row would stay hidden
        // in a closed folder.
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
            ui_->nuOutlineView->expand(parent);
        selection.select(index, index.siblingAtColumn(treeModel_->columnCount() - 1));
        if (!first.isValid())
            first = index;
    }
    // When no path was found, the tree keeps the selection it had.
    if (!first.isValid())
        return;
    ui_->nuOutlineView->selectionModel()->select(
        selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the keyboard focus to the first row without reducing the selection to it.
    ui_->nuOutlineView->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    ui_->nuOutlineView->scrollTo(first);
}

// Brings the list up to date by the cheapest way that is correct: nothing when it is current, the
// collected entries when they are known, everything when the list is new or stale. Callers can
// therefore call it freely before they show or filter the list.
void NUWindowController::loadFileList()
{
    // Edits keep the tree as a read of the mirror gives it: the list comes from the tree, the
    // changed entries only where they are known (reading 100,000 files takes seconds).
    if (!listLoaded_ || listIsStale_) {
        PhaseTimer timer;
        std::vector<core::NUTreeRecord> records;
        // The entries from the open are right only while no change of unknown extent has come
        // since. A stale list is taken from the tree instead.
        if (!listLoaded_ && !listIsStale_ && document_->allFileEntries()) {
            records = *document_->allFileEntries(); // what the open wrote
        } else {
            records = document::edit::fileEntriesOfTree(*document_);
            timer.step("list: from the tree");
        }
        listModel_->setRecords(std::move(records));
        listLoaded_ = true;
        listIsStale_ = false;
        // The full load already contains these changes; applying them again would be wasted work.
        changedEntries_.clear();
        return;
    }
    if (changedEntries_.empty())
        return;
    PhaseTimer timer;
    const auto entries = document::edit::outermostEntries(std::move(changedEntries_));
    // A vector that was moved from is valid but its contents are unspecified, so it is emptied
    // before new paths are collected.
    changedEntries_.clear();
    auto records = document::edit::fileEntriesAt(*document_, entries);
    timer.step("list: records of the change");
    // Entries that were deleted have no new records, so their rows simply go.
    listModel_->replaceEntries(entries, std::move(records));
}

void NUWindowController::handleDoubleClick()
{
    const QString pathName = selectedPathName();
    // Nothing happens without a selection or for a path that ends in a slash.
    if (pathName.isEmpty() || pathName.endsWith(QLatin1Char('/')))
        return;
    // A text file is exported; any other file shows its preview, or the status bar says it
    // has none.
    if (!EntryCommands::exportTextFile(*this, pathName))
        EntryCommands::previewDocument(*this, pathName);
}

void NUWindowController::previewSelection()
{
    const QString pathName = selectedPathName();
    if (!pathName.isEmpty())
        EntryCommands::previewDocument(*this, pathName);
}

void NUWindowController::moreInfoForSelection()
{
    const QString pathName = selectedPathName();
    if (!pathName.isEmpty() && !pathName.endsWith(QLatin1Char('/')))
        EntryCommands::moreFileInfo(*this, pathName);
}

void NUWindowController::showError(const Error &error)
{
    // An installed sink takes the error instead of the alert, which would wait for an answer.
    if (errorSink_) {
        errorSink_(error);
        return;
    }
    ErrorAlert::show(this, error);
}

void NUWindowController::startAnimation()
{
    ui_->activityIndicator->show();
}

void NUWindowController::stopAnimation()
{
    ui_->activityIndicator->hide();
}

// Checks the archive for changes by others, then writes it in a background task and finishes in a
// second function. done gets the outcome, including false when the user chooses Revert or Cancel
// at the question. A call during a running save returns at once and does not call done.
void NUWindowController::saveDocument(std::function<void(bool)> done)
{
    if (saving_)
        return;
    if (archiveChangedOnDisk()) {
        // Copied first, because Revert clears closeAfterSave_ before the close is due.
        const bool closing = closeAfterSave_;
        switch (askChangedOnDisk()) {
        case ChangedOnDiskAnswer::SaveAnyway:
            break;
        case ChangedOnDiskAnswer::Revert:
            closeAfterSave_ = false;
            // Clears the dirty state, so the close() below goes straight through closeEvent
            // without another save.
            revertToSaved();
            if (done)
                done(false);
            if (closing)
                close(); // the changes were given up: nothing is left to save
            return;
        case ChangedOnDiskAnswer::Cancel:
            // Forgets the wish to close; otherwise the next successful save would close the
            // window.
            closeAfterSave_ = false;
            if (done)
                done(false);
            return;
        }
    }
    // Set before the task starts: from here on closeEvent only notes the wish to close, and
    // canRevertToSaved says no.
    saving_ = true;
    centralWidget()->setEnabled(false); // nothing may change the mirror while it is read
    updateStatus();
    // Work and finishing function run after this one has returned, so the results live in shared
    // storage held by both.
    auto error = std::make_shared<Error>();
    auto ok = std::make_shared<bool>(false);
    document::PackrillDocument *document = document_.get();
    const QString label
        = tr("Saving “%1”…")
              .arg(QString::fromStdString(document->originalURL().filename().string()));
    // Atomic, because the cancel function sets it while the save may be reading it.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    // The document gets a bare pointer. The finishing function captures the flag as well, although
    // it never reads it, and so keeps it alive until the pointer is taken back.
    document->setCancelFlag(cancelled.get());
    auto progress = std::make_shared<BackgroundTask::Progress>();
    document->setProgressHandler(
        [progress](std::size_t done, std::size_t total) { progress->report(done, total); });
    // The three functions are the save itself, which leaves widgets alone, the finish, which
    // updates the window, and the cancel, which only sets the flag.
    BackgroundTask::run(
        this, label, [document, error, ok] { *ok = document->saveDocument(error.get()); },
        [this, error, ok, cancelled, done = std::move(done)] {
            // Cleared first, so that the close() further down is not put off by closeEvent again.
            saving_ = false;
            centralWidget()->setEnabled(true);
            updateStatus();
            // Flag and progress handler belong to this save alone; the document must not hold on
            // to them afterwards.
            document_->setCancelFlag(nullptr);
            document_->setProgressHandler({});
            if (!*ok && error->code == kUserCancelledError) {
                closeAfterSave_ = false; // the user stopped the save: the window stays
            } else if (*ok) {
                // How the records are stored now, for the Packed, Ratio and Format columns.
                document_->adoptSavedForks();
                details_->clear();
                // The rows themselves have not changed, so a repaint is enough to fetch the new
                // details.
                ui_->nuOutlineView->viewport()->update();
                ui_->nuTableView->viewport()->update();
                document_->setIsDirty(false);
                setWindowModified(false);
                RecentDocuments::add(QString::fromStdString(document_->originalURL().string()));
                updateAllTitles();
                // The save changed the file, and without this the next save would take that for
                // another program's work.
                rememberDiskState();
                Q_EMIT dirtyChanged(false);
            } else if (closeAfterSave_ && !errorSink_) {
                discardOnClose_ = askCloseWithoutSaving(*error);
            } else {
                showError(*error);
            }
            // Listeners and done hear of the outcome before the window may close and delete
            // itself.
            Q_EMIT documentSaved(*ok);
            if (done)
                done(*ok);
            if (closeAfterSave_) {
                closeAfterSave_ = false;
                // After a success the document is no longer dirty, and after a discard the flag is
                // set; in either case closeEvent lets the window go.
                if (*ok || discardOnClose_)
                    close();
            }
        },
        [cancelled] { cancelled->store(true); }, progress);
}

void NUWindowController::closeEvent(QCloseEvent *event)
{
    if (saving_) {
        // The finishing function of the running save reads this and closes then, if the save
        // succeeded or its changes are given up.
        closeAfterSave_ = true;
        event->ignore();
        return;
    }
    if (document_->isDirty() && !discardOnClose_) {
        // A dirty archive is saved without asking; the window closes once the archive is
        // safely written, and stays open (still dirty) when the save failed.
        event->ignore();
        closeAfterSave_ = true;
        saveDocument();
        return;
    }
    QMainWindow::closeEvent(event);
}

namespace {
// Shared by all windows, as are the other replaceable questions; an empty function means that the
// message box is shown.
NUWindowController::RevertQuestion &revertQuestion()
{
    static NUWindowController::RevertQuestion question;
    return question;
}
} // namespace

namespace {
NUWindowController::ChangedOnDiskQuestion &changedOnDiskQuestion()
{
    static NUWindowController::ChangedOnDiskQuestion question;
    return question;
}
} // namespace

void NUWindowController::setChangedOnDiskQuestion(ChangedOnDiskQuestion question)
{
    changedOnDiskQuestion() = std::move(question);
}

void NUWindowController::rememberDiskState()
{
    // Dropped first: if there is no path or the file cannot be examined, no state is remembered
    // and archiveChangedOnDisk reports no change.
    diskState_.reset();
    struct stat info { };
    const auto path = document_->originalURL();
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return;
    // Device and inode tell a file that was replaced under the same name, even one of equal size
    // and time. Nanoseconds tell two writes within the same second.
    diskState_ = DiskState { static_cast<std::uint64_t>(info.st_dev),
        static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec),
        static_cast<std::int64_t>(info.st_mtim.tv_nsec) };
}

bool NUWindowController::archiveChangedOnDisk() const
{
    if (!diskState_)
        return false;
    struct stat info { };
    // A file that was there and can no longer be examined counts as changed, so the user is asked
    // before it is written anew.
    if (::stat(document_->originalURL().c_str(), &info) != 0)
        return true;
    const DiskState now { static_cast<std::uint64_t>(info.st_dev),
        static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec),
        static_cast<std::int64_t>(info.st_mtim.tv_nsec) };
    return now != *diskState_;
}

NUWindowController::ChangedOnDiskAnswer NUWindowController::askChangedOnDisk()
{
    if (changedOnDiskQuestion())
        return changedOnDiskQuestion()();
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setText(tr("“%1” was changed by another program since it was opened.")
                    .arg(QString::fromStdString(document_->originalURL().filename().string())));
    box.setInformativeText(tr(
        "Save Anyway replaces that version with yours; Revert drops your changes and shows it."));
    QPushButton *save = box.addButton(tr("Save Anyway"), QMessageBox::AcceptRole);
    QPushButton *revert = box.addButton(tr("Revert"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Neither Return nor Escape can overwrite the other version or drop the changes; both mean
    // Cancel.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return ChangedOnDiskAnswer::SaveAnyway;
    if (box.clickedButton() == revert)
        return ChangedOnDiskAnswer::Revert;
    // Any way out of the box other than the two buttons above is a Cancel.
    return ChangedOnDiskAnswer::Cancel;
}

void NUWindowController::setRevertQuestion(RevertQuestion question)
{
    revertQuestion() = std::move(question);
}

// Reverting needs a file to read again and no save in progress.
bool NUWindowController::canRevertToSaved() const
{
    // With an error code the check does not throw; a path that cannot be examined simply gives
    // false.
    std::error_code ec;
    return !saving_ && !document_->originalURL().empty()
        && std::filesystem::is_regular_file(document_->originalURL(), ec);
}

void NUWindowController::askRevertToSaved()
{
    if (!canRevertToSaved())
        return;
    bool revert = false;
    // An installed question replaces the message box, and its answer is used as it comes.
    if (revertQuestion()) {
        revert = revertQuestion()();
    } else {
        QMessageBox box(this);
        box.setIcon(QMessageBox::Warning);
        box.setText(tr("Do you want to revert to the most recently saved version of “%1”?")
                        .arg(QString::fromStdString(document_->originalURL().filename().string())));
        box.setInformativeText(tr("Your current changes will be lost, and they cannot be undone."));
        QPushButton *cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
        QPushButton *revertButton = box.addButton(tr("Revert"), QMessageBox::DestructiveRole);
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        revert = box.clickedButton() == revertButton;
    }
    if (revert)
        revertToSaved();
}

// Reads the archive anew into the same document and then brings size, list, title and disk state
// in line with it. It asks nothing itself; askRevertToSaved does that. The result is false when
// reverting is not possible now or the reading failed.
bool NUWindowController::revertToSaved()
{
    if (!canRevertToSaved())
        return false;
    // A copy of its own, so the path is still there while the document clears and refills itself.
    const std::filesystem::path url = document_->originalURL();
    // The begin and end calls enclose the whole exchange, since the nodes the tree model shows are
    // replaced in between.
    treeModel_->beginTreeChange();
    document_->clearMirror();
    Error error;
    const bool ok = document_->readFromURL(url, &error);
    treeModel_->endTreeChange();
    // With both flags false the next loadFileList takes the entries this open wrote, not those of
    // the tree.
    listLoaded_ = false; // the open wrote the list anew
    listIsStale_ = false;
    changedEntries_.clear();
    document_->setIsDirty(false);
    setWindowModified(false);
    // When the reading failed, the size is measured from what is in the mirror, not added up from
    // the tree.
    totalSize_ = ok ? archiveSizeKiB(document_->arrayOfRootObjects()) : archiveSize();
    updateTotalSize();
    // With a text in the search field the new list is loaded and filtered; with an empty field the
    // tree tab comes to the front.
    handleSearchQuery();
    updateTitle();
    rememberDiskState();
    Q_EMIT reverted();
    Q_EMIT dirtyChanged(false);
    // Comes last, when the window is consistent again, because the alert can keep the user waiting
    // in front of it.
    if (!ok)
        showError(error);
    return ok;
}

bool NUWindowController::askCloseWithoutSaving(const Error &error)
{
    // Closing saves without asking, but an archive that can never be written again (its
    // volume is read-only now, its folder has gone) would otherwise keep its window, and the
    // program, open for good. The default, and Escape, keep the window and its changes.
    std::unique_ptr<QMessageBox> box(ErrorAlert::make(this, error));
    QPushButton *discard = box->addButton(tr("Close Without Saving"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("closeWithoutSaving"));
    // Escape presses the alert's default button, so it can never mean discarding the changes.
    box->setEscapeButton(box->defaultButton());
    box->exec();
    return box->clickedButton() == discard;
}

QList<PreviewWindowController *> NUWindowController::previewWindows() const
{
    QList<PreviewWindowController *> windows;
    for (const auto &preview : previews_) {
        // The pointers turn null by themselves when a preview is deleted, so closed ones are
        // passed over.
        if (preview)
            windows << preview.data();
    }
    return windows;
}

// Finds the first open preview with exactly this title, or null.
PreviewWindowController *NUWindowController::previewWindowTitled(const QString &title) const
{
    for (PreviewWindowController *preview : previewWindows()) {
        if (preview->windowTitle() == title)
            return preview;
    }
    return nullptr;
}

void NUWindowController::addPreviewWindow(std::unique_ptr<PreviewWindowController> preview)
{
    // Clears out the pointers of previews closed since, so the list does not grow with each one
    // opened.
    previews_.removeAll(QPointer<PreviewWindowController>());
    preview->setAttribute(Qt::WA_DeleteOnClose);
    previews_ << QPointer<PreviewWindowController>(preview.get());
    // From here on the preview owns itself: closing deletes it, and if it is still open the
    // destructor of this window does.
    preview.release()->show();
}

} // namespace quillane::app
