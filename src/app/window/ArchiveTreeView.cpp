// SPDX-License-Identifier: Apache-2.0
#include "app/window/ArchiveTreeView.h"

#include "app/window/EntryColumns.h"
#include "app/window/ViewDragHandler.h"

#include <QDragEnterEvent>
#include <QKeyEvent>

#include <functional>

namespace quillane::app {

// Shows an archive as a tree, keeps its folders open across model resets and offers drags to an
// installed handler. A reset passes through two model signals: the open paths are collected while
// the old rows still exist and expanded again once the new rows are there, with pendingExpansion_
// carrying them between. Space and Return become signals or folder toggles, and the listener does
// the previewing or exporting. With no handler, drags over the view are refused and none can
// start.
ArchiveTreeView::ArchiveTreeView(QWidget *parent)
    : QTreeView(parent)
{
    setUniformRowHeights(true); // keeps scrolling a 10,000-entry archive cheap
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false); // the model keeps each folder sorted by name
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
}

void ArchiveTreeView::setModel(QAbstractItemModel *newModel)
{
    if (QAbstractItemModel *old = model())
        disconnect(old, nullptr, this, nullptr);
    QTreeView::setModel(newModel);
    if (!newModel)
        return;
    // A reset invalidates the model's indexes, so the open folders are noted as path strings,
    // which can still be looked up afterwards.
    connect(newModel, &QAbstractItemModel::modelAboutToBeReset, this,
        [this] { pendingExpansion_ = expandedPaths(); });
    // Connected after QTreeView::setModel, so the base class handles modelReset first. In the
    // other order its own reset would close the folders just expanded.
    connect(newModel, &QAbstractItemModel::modelReset, this, [this] {
        expandPaths(pendingExpansion_);
        pendingExpansion_.clear();
    });
}

QSet<QString> ArchiveTreeView::expandedPaths() const
{
    QSet<QString> paths;
    if (!model())
        return paths;
    // Only open folders are entered: if "A/" is closed while "A/B/" inside it is open, neither
    // path is collected.
    std::function<void(const QModelIndex &)> visit = [&](const QModelIndex &parent) {
        const int rows = model()->rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model()->index(row, 0, parent);
            if (isExpanded(index)) {
                paths.insert(index.data(kPathNameRole).toString());
                visit(index);
            }
        }
    };
    visit({});
    return paths;
}

void ArchiveTreeView::expandPaths(const QSet<QString> &paths)
{
    if (!model() || paths.isEmpty())
        return;
    // Works from the top down and enters a folder only when its own path is in the set, so "A/B/"
    // without "A/" opens nothing. Paths that no longer exist are simply not met.
    std::function<void(const QModelIndex &)> visit = [&](const QModelIndex &parent) {
        const int rows = model()->rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model()->index(row, 0, parent);
            if (model()->hasChildren(index)
                && paths.contains(index.data(kPathNameRole).toString())) {
                expand(index);
                visit(index);
            }
        }
    };
    visit({});
}

void ArchiveTreeView::keyPressEvent(QKeyEvent *event)
{
    // Space counts only without modifiers; Shift+Space and the like keep their normal selection
    // behaviour.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        Q_EMIT previewRequested();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && state() != EditingState) {
        // Return opens or closes a folder, and exports a file as a double-click does.
        const QModelIndex current = currentIndex().siblingAtColumn(0);
        // With no current row the signal is still emitted, so listeners must cope with that.
        if (current.isValid() && model()->hasChildren(current))
            setExpanded(current, !isExpanded(current));
        else
            Q_EMIT activatedWithKeyboard();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ArchiveTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    // True from the handler means it has dealt with the event. Otherwise the event is ignored
    // rather than given to QTreeView, which could accept a drop for the model.
    if (dragHandler_ && dragHandler_->dragEnter(event))
        return;
    event->ignore();
}

void ArchiveTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    if (dragHandler_ && dragHandler_->dragMove(event))
        return;
    event->ignore();
}

void ArchiveTreeView::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (dragHandler_ && dragHandler_->dragLeave(event))
        return;
    QTreeView::dragLeaveEvent(event);
}

void ArchiveTreeView::dropEvent(QDropEvent *event)
{
    if (dragHandler_ && dragHandler_->drop(event))
        return;
    event->ignore();
}

void ArchiveTreeView::startDrag(Qt::DropActions supportedActions)
{
    if (dragHandler_ && dragHandler_->startDrag(supportedActions))
        return;
    // Without a handler nothing can leave the window.
}

} // namespace quillane::app
