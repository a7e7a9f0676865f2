// SPDX-License-Identifier: Apache-2.0
#include "app/editing/EditingController.h"

#include "app/Messages.h"
#include "app/editing/ApplicationHistory.h"
#include "app/editing/EntryDragMimeData.h"
#include "app/editing/OutlineDragHandler.h"
#include "app/window/ArchiveTreeModel.h"
#include "app/window/ArchiveTreeView.h"
#include "app/window/EntryColumns.h"
#include "app/window/FileListView.h"
#include "app/window/NUWindowController.h"
#include "app/window/ViewTiming.h"
#include "app/window/WindowExtension.h"
#include "core/tree/NUTreeObject.h"
#include "document/PackrillDocument.h"
#include "document/WorkArea.h"
#include "document/edit/ArchiveEditor.h"
#include "document/edit/CopyJobQueue.h"

#include <QAction>
#include <QCheckBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace fs = std::filesystem;

namespace quillane::app {

using core::NUTreeObject;
using document::edit::DragOrigin;
using document::edit::DropOperation;

namespace {

// The slot is a function-local static handed out by reference: setDuplicateQuestion() writes it,
// and replaceDuplicates() and decideDuplicate() read it. It is built on first use, so no
// initialisation order matters, and it is shared by the controllers of all windows. Until a
// function is stored it tests false and the alerts ask instead.
EditingController::DuplicateQuestion &duplicateQuestion()
{
    static EditingController::DuplicateQuestion question;
    return question;
}

// Shared in the same way as the question above, but for the per-item answer; decideDuplicate()
// looks here first.
EditingController::DuplicateAnswerer &duplicateAnswerer()
{
    static EditingController::DuplicateAnswerer answerer;
    return answerer;
}

// Milliseconds, shared by all windows: the default 2000 makes a promised-files drop wait 2 s.
int &promiseWait()
{
    static int milliseconds = 2000;
    return milliseconds;
}

const WindowExtension editing { [](NUWindowController &window) {
    new EditingController(window); // a child of the window, which deletes it
} };

} // namespace

// Members are built in the order the header declares them, so window_ is set before the editor and
// the job queue that use it. The editor gets this object as its delegate while construction is
// still running. The job queue reports its errors through the window.
EditingController::EditingController(NUWindowController &window)
    : QObject(&window)
    , window_(window)
    , outlineView_(window.nuOutlineView())
    , tableView_(window.nuTableView())
    , editor_(std::make_unique<document::edit::ArchiveEditor>(*window.document(), *this))
    , jobs_(std::make_unique<document::edit::CopyJobQueue>(
          this, [this](const Error &error) { window_.showError(error); }))
    , outlineHandler_(std::make_unique<OutlineDragHandler>(*this))
    , listHandler_(std::make_unique<ListDragHandler>(*this))
    , windowId_(EntryDragMimeData::registerWindow(&window))
{
    // of() finds the controller by this exact name among the window's direct children, so both
    // strings must change together.
    setObjectName(QStringLiteral("EditingController"));
    // The views get plain pointers while this object keeps ownership of the handlers; the
    // destructor takes the pointers back before the handlers die.
    window.nuOutlineView()->setDragHandler(outlineHandler_.get());
    window.nuTableView()->setDragHandler(listHandler_.get());
    window.nuTableView()->setDragEnabled(true);
    connect(window.nuOutlineView(), &QWidget::customContextMenuRequested, this,
        &EditingController::showContextMenu);
    // The Delete key on the outline removes its selection.
    window.nuOutlineView()->installEventFilter(this);
    watchDiskImageSelection();
    // A revert reads the archive again: nothing held for Undo belongs to it any more.
    connect(&window, &NUWindowController::reverted, this, [this] {
        // These are raw pointers into the tree, so they are dropped with the history; the signal
        // then brings the menu items into line.
        arrayOfDraggedNodes_.clear();
        editor_->history().clear();
        Q_EMIT historyChanged();
    });
    // Undo and Redo follow the history, and are off while a save runs.
    connect(this, &EditingController::historyChanged, this, &EditingController::refreshUndoItems);
    connect(&window, &NUWindowController::dirtyChanged, this, &EditingController::refreshUndoItems);
    connect(
        &window, &NUWindowController::documentSaved, this, &EditingController::refreshUndoItems);
    // The application's history is shared, so a step made elsewhere can change which step is the
    // newer one for this window.
    connect(&ApplicationHistory::instance(), &ApplicationHistory::changed, this,
        &EditingController::refreshUndoItems);
    // No signal has arrived yet, so the items get their first state and titles here.
    refreshUndoItems();
}

// Decides whose step Undo takes, by comparing how recent the two are. With the window at 7 and the
// application at 5 the window's step is chosen, or None while the window is busy. With 5 against
// 7, or on a tie, the application's step goes, provided it can be undone. canUndo(), undo() and
// undoTitle() all ask here, so they agree.
EditingController::HistoryChoice EditingController::undoChoice() const
{
    const auto &own = editor_->history();
    const auto &application = ApplicationHistory::instance().history();
    // The window's own step while it is the newer one; a save running holds it (and does not
    // let an older application step go first).
    if (own.canUndo() && own.undoRecency() > application.undoRecency())
        return window_.isBusy() ? HistoryChoice::None : HistoryChoice::Document;
    return application.canUndo() ? HistoryChoice::Application : HistoryChoice::None;
}

// The same rule as undoChoice(), applied to the redo side of both histories.
EditingController::HistoryChoice EditingController::redoChoice() const
{
    const auto &own = editor_->history();
    const auto &application = ApplicationHistory::instance().history();
    if (own.canRedo() && own.redoRecency() > application.redoRecency())
        return window_.isBusy() ? HistoryChoice::None : HistoryChoice::Document;
    return application.canRedo() ? HistoryChoice::Application : HistoryChoice::None;
}

// The choice is made afresh at the moment of the call, so a step that became unavailable after the
// menu item was last refreshed ends in the None case and does nothing.
void EditingController::undo()
{
    switch (undoChoice()) {
    case HistoryChoice::None:
        return;
    case HistoryChoice::Application:
        if (!ApplicationHistory::instance().undo())
            window_.showError(ApplicationHistory::incompleteError(true));
        return; // the history's signal brings the items up to date
    case HistoryChoice::Document:
        break;
    }
    arrayOfDraggedNodes_.clear(); // the tree is built again
    // False means the step was only partly undone: the user is told, and the code carries on to
    // the signal.
    if (!editor_->undo())
        window_.showError({ kCocoaErrorDomain, kFileWriteUnknownError,
            tr("The edit could not be undone completely.").toStdString(),
            tr("Some entries could not be put back; the log names them.").toStdString(), {},
            { tr("OK").toStdString() } });
    // Sent after an incomplete undo as well, so the items show what the history holds now.
    Q_EMIT historyChanged();
}

// Mirrors undo(): the application's branch relies on that history's own signal, while the
// document's branch clears the node pointers and emits historyChanged() itself.
void EditingController::redo()
{
    switch (redoChoice()) {
    case HistoryChoice::None:
        return;
    case HistoryChoice::Application:
        if (!ApplicationHistory::instance().redo())
            window_.showError(ApplicationHistory::incompleteError(false));
        return;
    case HistoryChoice::Document:
        break;
    }
    // As in undo(), no node pointer from before the step is kept across it.
    arrayOfDraggedNodes_.clear();
    if (!editor_->redo())
        window_.showError({ kCocoaErrorDomain, kFileWriteUnknownError,
            tr("The edit could not be redone completely.").toStdString(),
            tr("Some entries could not be put back; the log names them.").toStdString(), {},
            { tr("OK").toStdString() } });
    Q_EMIT historyChanged();
}

// Also false while the window is busy and its own step is the newer one, even if the application
// has a step to undo.
bool EditingController::canUndo() const
{
    return undoChoice() != HistoryChoice::None;
}

bool EditingController::canRedo() const
{
    return redoChoice() != HistoryChoice::None;
}

// For None the title comes from the window's own history, so during a save the disabled item still
// names the window's pending step. The name is translated when it is asked for, not when the step
// is recorded.
QString EditingController::undoTitle() const
{
    return Messages::translated(undoChoice() == HistoryChoice::Application
            ? ApplicationHistory::instance().history().undoName()
            : editor_->history().undoName());
}

// Falls back to the window's own history for None, as undoTitle() does.
QString EditingController::redoTitle() const
{
    return Messages::translated(redoChoice() == HistoryChoice::Application
            ? ApplicationHistory::instance().history().redoName()
            : editor_->history().redoName());
}

bool EditingController::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: a view being destroyed still sends events, and reading the QPointer then
    // casts a half-destroyed object.
    if (event->type() == QEvent::KeyPress && watched == outlineView_) {
        auto *key = static_cast<QKeyEvent *>(event);
        // matches() covers the platform's own bindings for Delete; the second test takes the
        // Delete key whatever modifiers are held, because key() leaves them out.
        if (key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Delete) {
            removeSelection();
            // True stops the event here, so the outline does not handle the key as well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Member objects are destroyed after this body has run, so editor_ and the drag handlers are still
// alive in it. The views must let go of the handlers here, before those are deleted.
EditingController::~EditingController()
{
    // Queued copy jobs are cancelled and the running one finishes before the window goes.
    jobs_.reset();
    // What Undo held (a removed folder of 10,000 files) goes as the window's mirror does.
    editor_->history().clearInBackground();
    // The QPointer is null when the view has already gone, and then there is nothing to detach.
    if (outlineView_)
        outlineView_->setDragHandler(nullptr);
    if (tableView_)
        tableView_->setDragHandler(nullptr);
    // Pairs with registerWindow() in the constructor; windowId_ is the value that call returned.
    EntryDragMimeData::unregisterWindow(windowId_);
}

// Null for a null window and for a window that has no controller. Only direct children are
// searched, so an object of the same name deeper down is not found.
EditingController *EditingController::of(const NUWindowController *window)
{
    return window ? window->findChild<EditingController *>(
               QStringLiteral("EditingController"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// Storing an empty function removes the replacement, and replaceDuplicates() goes back to the
// alert.
void EditingController::setDuplicateQuestion(DuplicateQuestion question)
{
    duplicateQuestion() = std::move(question);
}

// An empty function sends decideDuplicate() on to the duplicate question or, without that, to the
// alert.
void EditingController::setDuplicateAnswerer(DuplicateAnswerer answerer)
{
    duplicateAnswerer() = std::move(answerer);
}

void EditingController::setPromiseWait(int milliseconds)
{
    promiseWait() = milliseconds;
}

// ----- the window's side of every edit

bool EditingController::askReplaceDuplicates(QWidget *parent)
{
    QMessageBox alert(parent);
    alert.setIcon(QMessageBox::Warning);
    alert.setText(tr("Duplicates exist at the drop location."));
    alert.setInformativeText(tr("Replaced items cannot be restored."));
    QPushButton *cancel = alert.addButton(tr("Cancel"), QMessageBox::RejectRole);
    alert.addButton(tr("Replace"), QMessageBox::DestructiveRole);
    // Cancel is both the default and the escape button, so neither Return nor Esc replaces
    // anything.
    alert.setDefaultButton(cancel);
    alert.setEscapeButton(cancel);
    alert.exec();
    // Esc is reported as a click on the escape button, so the result is true only after Replace.
    return alert.clickedButton() != cancel;
}

document::edit::DuplicateDecision EditingController::askAboutDuplicate(
    QWidget *parent, const document::edit::DuplicateClash &clash)
{
    using document::edit::DuplicateAnswer;
    const QString name = QString::fromStdString(clash.name);
    QMessageBox alert(parent);
    alert.setIcon(QMessageBox::Warning);
    alert.setText(clash.folder ? tr("A folder named \u201C%1\u201D is already here.").arg(name)
                               : tr("A file named \u201C%1\u201D is already here.").arg(name));
    // The name for Keep Both comes ready-made in the clash and is shown before the user chooses.
    alert.setInformativeText(
        tr("Replace it with the one you are adding, skip the one you are adding, or keep both "
           "(the new one is stored as \u201C%1\u201D).")
            .arg(QString::fromStdString(clash.keptName)));
    QPushButton *replace = alert.addButton(tr("Replace"), QMessageBox::DestructiveRole);
    QPushButton *skip = alert.addButton(tr("Skip"), QMessageBox::NoRole);
    QPushButton *keepBoth = alert.addButton(tr("Keep Both"), QMessageBox::AcceptRole);
    QPushButton *cancel = alert.addButton(tr("Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(keepBoth); // nothing is lost by a press of Return
    alert.setEscapeButton(cancel);
    // The box appears only while more clashes follow: with 3 remaining it reads "Apply to all (3
    // more)". The alert is its parent and deletes it.
    if (clash.remaining > 0)
        alert.setCheckBox(new QCheckBox(
            tr("Apply to all (%n more)", nullptr, static_cast<int>(clash.remaining)), &alert));
    alert.exec();
    document::edit::DuplicateDecision decision;
    QAbstractButton *clicked = alert.clickedButton();
    // Whatever is not one of the three named buttons counts as Cancel, Esc included.
    decision.answer = clicked == replace ? DuplicateAnswer::Replace
        : clicked == skip                ? DuplicateAnswer::Skip
        : clicked == keepBoth            ? DuplicateAnswer::KeepBoth
                                         : DuplicateAnswer::Cancel;
    // Without the box checkBox() is null, and the answer holds for this one item. The box is read
    // whichever button was pressed.
    decision.applyToAll = alert.checkBox() && alert.checkBox()->isChecked();
    return decision;
}

// One yes or no for all duplicates: the stored function answers if there is one, and no alert
// opens then.
bool EditingController::replaceDuplicates()
{
    if (duplicateQuestion())
        return duplicateQuestion()();
    return askReplaceDuplicates(&window_);
}

// Three sources in a fixed order: the per-item answerer, the duplicate question, the alert. The
// qualified call runs the base class's version; an unqualified one would enter this override again
// without end.
document::edit::DuplicateDecision EditingController::decideDuplicate(
    const document::edit::DuplicateClash &clash)
{
    if (duplicateAnswerer())
        return duplicateAnswerer()(clash);
    if (duplicateQuestion())
        return EditDelegate::decideDuplicate(clash);
    return askAboutDuplicate(&window_, clash);
}

// Opens a change of the model that treeDidChange() closes. The two must come as a pair around the
// edit, with the timing started before the model is touched.
void EditingController::treeWillChange()
{
    ViewTiming::editStarted(window_.nuOutlineView());
    window_.treeModel()->beginTreeChange();
}

void EditingController::treeDidChange()
{
    window_.treeModel()->endTreeChange();
}

void EditingController::entryDidChange(NUTreeObject *node)
{
    ArchiveTreeModel *model = window_.treeModel();
    // A node without an index in the model has no row to repaint, so nothing is emitted for it.
    const QModelIndex first = model->indexForNode(node, 0);
    if (!first.isValid())
        return;
    // The range runs from column 0 to the last one, so the whole row is refreshed: with 5 columns,
    // 0 to 4.
    const QModelIndex last = model->indexForNode(node, model->columnCount() - 1);
    Q_EMIT model->dataChanged(first, last);
}

void EditingController::entriesDidChange(const std::optional<std::vector<std::string>> &entries)
{
    window_.entriesChanged(entries);
}

void EditingController::setDirty(bool)
{
    window_.setDirty();
}

// Turns the editor's callback into the signal that refreshUndoItems() is connected to.
void EditingController::historyDidChange()
{
    Q_EMIT historyChanged();
}

void EditingController::refreshUndoItems()
{
    // The items are found by object name at any depth below the window, so renaming them means
    // changing the strings here. A window without them is left as it is.
    for (QAction *item : window_.findChildren<QAction *>()) {
        if (item->objectName() == QLatin1String("undoItem")) {
            item->setEnabled(canUndo());
            item->setText(undoTitle());
        } else if (item->objectName() == QLatin1String("redoItem")) {
            item->setEnabled(canRedo());
            item->setText(redoTitle());
        }
    }
}

// ----- finding entries

NUTreeObject *EditingController::nodeForPathName(const QString &pathName) const
{
    ArchiveTreeModel *model = window_.treeModel();
    return model->nodeForIndex(model->indexForPath(pathName));
}

// Keeps the order of the paths and leaves out those with no node in the tree, so the result can be
// shorter than the input and holds no null.
QList<NUTreeObject *> EditingController::nodesForPathNames(
    const NUWindowController &window, const QStringList &pathNames) const
{
    QList<NUTreeObject *> nodes;
    ArchiveTreeModel *model = window.treeModel();
    for (const QString &pathName : pathNames) {
        if (NUTreeObject *node = model->nodeForIndex(model->indexForPath(pathName)))
            nodes << node;
    }
    return nodes;
}

QList<NUTreeObject *> EditingController::commandNodes() const
{
    if (window_.tabView()->currentIndex() != NUWindowController::kListTab)
        return window_.selectedNodes();
    QModelIndexList rows = window_.nuTableView()->selectionModel()->selectedRows();
    // selectedRows() promises no order, so the rows are sorted to make the nodes follow the list
    // from top to bottom.
    std::sort(rows.begin(), rows.end(),
        [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    // List rows carry path names; looking them up in the tree model gives the commands the same
    // kind of node from either tab.
    QStringList pathNames;
    for (const QModelIndex &row : rows)
        pathNames << row.data(kPathNameRole).toString();
    return nodesForPathNames(window_, pathNames);
}

// ----- drops

EditingController::DropTarget EditingController::dropTargetAt(const QPoint &position) const
{
    ArchiveTreeView *view = window_.nuOutlineView();
    ArchiveTreeModel *model = window_.treeModel();
    const QModelIndex index = view->indexAt(position);
    const int width = view->viewport()->width();
    DropTarget target;
    if (!index.isValid()) {
        // Below the last row: after the top level's entries. The line goes under the last
        // row shown.
        target.childIndex = model->rowCount();
        // In an empty tree this asks for row -1, which gives an invalid index: the loop is skipped
        // and the line is drawn at y 0.
        QModelIndex last = model->index(model->rowCount() - 1, 0);
        // Follows the last child of each expanded folder down to the lowest visible row. This
        // moves only the line; the drop itself still goes to the top level.
        while (last.isValid() && view->isExpanded(last) && model->rowCount(last) > 0)
            last = model->index(model->rowCount(last) - 1, 0, last);
        const int y = last.isValid() ? view->visualRect(last).bottom() : 0;
        target.indicator = QRect(0, y, width, 2);
        return target;
    }
    NUTreeObject *node = model->nodeForIndex(index);
    auto *parent = static_cast<NUTreeObject *>(node->parentObject());
    const QRect rect = view->visualRect(index);
    // Splits the row into bands: before, into, after. A row 20 high with its top at 100 has a
    // margin of 5, so y 100 to 104 is before, 105 to 114 is on the row, and 115 to 119 is after.
    // The minimum of 2 keeps the edges reachable on very low rows.
    const int margin = std::max(2, rect.height() / 4);
    const int y = position.y();
    if (y < rect.top() + margin) {
        target.parent = parent;
        // The new entry takes this row's place: above row 3 the index is 3.
        target.childIndex = index.row();
        target.indicator = QRect(rect.left(), rect.top() - 1, width - rect.left(), 2);
    } else if (y > rect.bottom() - margin) {
        // Just below an open folder, or below an empty one and to the right of it: the
        // folder's first place, as the indented line shows.
        const bool open = view->isExpanded(index) && model->rowCount(index) > 0;
        const bool emptyFolder = node->hasChildrenList() && node->countOfChildren() == 0;
        // A closed folder with children fails this test, so a drop at its lower edge lands beside
        // it, not inside. For an empty folder the pointer decides: with left 40 and indentation
        // 20, x must be above 60 to go inside.
        if (node->hasChildrenList()
            && (open || (emptyFolder && position.x() > rect.left() + view->indentation()))) {
            target.parent = node;
            target.childIndex = 0;
            const int left = rect.left() + view->indentation();
            target.indicator = QRect(left, rect.bottom(), width - left, 2);
        } else {
            target.parent = parent;
            // After this row among its siblings: below row 3 the index is 4.
            target.childIndex = index.row() + 1;
            target.indicator = QRect(rect.left(), rect.bottom(), width - rect.left(), 2);
        }
    } else if (node->hasChildrenList()) {
        // On a folder's row: into the folder, after its children; the row lights up.
        target.parent = node;
        // The count is the place after the last child: a folder with 3 children gives 3, an empty
        // one 0.
        target.childIndex = static_cast<int>(node->countOfChildren());
        target.intoRow = true;
        target.indicator = QRect(0, rect.top(), width, rect.height());
    } else {
        target.parent = parent;
        target.childIndex = -1; // on a file's row: nowhere
    }
    return target;
}

// Entries that decode come from an outline, and their window tells this one from another. List
// drags are recognised by their mime class instead, and one from another window's list counts as
// Outside.
DragOrigin EditingController::originOf(const QMimeData *data) const
{
    if (const auto entries = EntryDragMimeData::decodeEntries(data))
        return entries->window == &window_ ? DragOrigin::ThisOutline : DragOrigin::OtherWindow;
    const auto *own = qobject_cast<const EntryDragMimeData *>(data);
    if (own && own->source() == EntryDragMimeData::Source::List && own->sourceWindow() == &window_)
        return DragOrigin::ThisList;
    return DragOrigin::Outside;
}

DropOperation EditingController::validateDrop(const QMimeData *data, const DropTarget &target) const
{
    // The target is tested before the data is decoded: nothing may be put into a disk image,
    // whatever the origin.
    if (!data || insideDiskImage(target.parent))
        return DropOperation::None;
    const DragOrigin origin = originOf(data);
    std::vector<const core::BaseTreeObject *> dragged;
    if (origin == DragOrigin::ThisOutline) {
        // Decoding again cannot come back empty here, since originOf() answers ThisOutline only
        // after it succeeded. For other origins the dragged list stays empty, as their nodes are
        // not in this tree.
        for (auto *node :
            nodesForPathNames(window_, EntryDragMimeData::decodeEntries(data)->pathNames)) {
            if (node->isInsideDiskImage())
                return DropOperation::None; // moving it would edit the image
            dragged.push_back(node);
        }
    }
    return document::edit::validateDrop(origin, dragged, target.parent, target.childIndex);
}

bool EditingController::acceptDrop(const QMimeData *data, const DropTarget &target)
{
    // The drop is validated again with the target it will really use, so the result does not
    // depend on an earlier check during the drag.
    if (window_.isBusy() || validateDrop(data, target) == DropOperation::None)
        return false;
    switch (originOf(data)) {
    case DragOrigin::ThisOutline: {
        const auto entries = EntryDragMimeData::decodeEntries(data);
        arrayOfDraggedNodes_ = nodesForPathNames(window_, entries->pathNames);
        std::vector<NUTreeObject *> nodes(arrayOfDraggedNodes_.begin(), arrayOfDraggedNodes_.end());
        // Only the parent goes to the editor; the child index has served its purpose in
        // validateDrop().
        return editor_->handleInternalDrops(nodes, target.parent);
    }
    case DragOrigin::OtherWindow: {
        const auto entries = EntryDragMimeData::decodeEntries(data);
        if (EditingController *source = of(entries->window))
            arrayOfDraggedNodes_ = source->arrayOfDraggedNodes_;
        // The other window's entries are passed as path names together with their document,
        // because their nodes belong to that window's tree.
        std::vector<std::string> pathNames;
        for (const QString &pathName : entries->pathNames)
            pathNames.push_back(pathName.toStdString());
        return editor_->handleInterDocumentDrops(
            *entries->window->document(), pathNames, target.parent);
    }
    case DragOrigin::ThisList:
        return false;
    case DragOrigin::Outside:
        break;
    }
    // Tested before the URLs, so data that offers both is taken as promised files.
    if (const auto *promise = qobject_cast<const EntryDragMimeData *>(data))
        return handleDropsFromApplication(*promise, target.parent);
    if (data->hasUrls())
        return handleDropsFromFinder(data->urls(), target.parent);
    return true; // nothing this window can take: accepted, and nothing changes
}

bool EditingController::handleDropsFromFinder(const QList<QUrl> &urls, NUTreeObject *target)
{
    // Tested here too, since this method is public and can be called without acceptDrop().
    if (window_.isBusy())
        return false; // saving, or read-only
    std::vector<fs::path> paths;
    // URLs that are not local files are passed over: a drop of one local file and one web address
    // copies just the file.
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths.emplace_back(url.toLocalFile().toStdString());
    }
    if (paths.empty())
        return true; // URLs only: nothing to copy
    return editor_->handleDropsFromFinder(paths, target);
}

bool EditingController::handleDropsFromApplication(
    const EntryDragMimeData &data, NUTreeObject *target)
{
    if (window_.isBusy())
        return false;
    dirUrlOfPromisedFiles_ = document::WorkArea::uniqueURLInApplicationWorkDirectory();
    std::error_code ec;
    // With an error code the call does not throw; the check that follows judges by whether the
    // directory is there, so one that already existed is fine too.
    fs::create_directories(dirUrlOfPromisedFiles_, ec);
    if (!fs::is_directory(dirUrlOfPromisedFiles_, ec))
        return false;
    promisedFiles_ = data.writePromisedFiles(dirUrlOfPromisedFiles_);
    // The source may write after it answered; the window keeps working meanwhile.
    QEventLoop loop;
    // Nothing here ends the loop earlier, so the drop takes the full wait even when the files are
    // written at once. With a wait of 0 the timer fires on the loop's first pass.
    QTimer::singleShot(promiseWait(), &loop, &QEventLoop::quit);
    loop.exec();
    std::vector<std::string> names;
    for (const QString &name : promisedFiles_)
        names.push_back(name.toStdString());
    // The names are those the source returned before the wait; the editor gets them with the
    // directory they were promised in.
    return editor_->handlePromisedFiles(dirUrlOfPromisedFiles_, names, target);
}

} // namespace quillane::app
