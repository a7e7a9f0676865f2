// SPDX-License-Identifier: Apache-2.0
#include "app/window/FileListView.h"

#include "app/window/ViewDragHandler.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace quillane::app {

// Sets up the table of the list tab and turns two keyboard actions and the start of a drag into
// calls for others. Space and Return are reported as signals, which leaves it to the window what
// they do. A drag goes to the borrowed handler, which the view does not delete.
FileListView::FileListView(QWidget *parent)
    : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(false);
    setSortingEnabled(true);
    setWordWrap(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    verticalHeader()->hide();
    // Fixed row heights spare the header measuring the contents of a long list.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter); // as in the tree
    horizontalHeader()->setStretchLastSection(true);
}

void FileListView::keyPressEvent(QKeyEvent *event)
{
    // Only the plain space bar previews; with a modifier it goes on to the table's own handling.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        Q_EMIT previewRequested();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT activatedWithKeyboard();
        return;
    }
    QTableView::keyPressEvent(event);
}

void FileListView::startDrag(Qt::DropActions supportedActions)
{
    // Either way the base class is not called, so without a handler, or when it declines, no drag
    // begins.
    if (dragHandler_ && dragHandler_->startDrag(supportedActions))
        return;
}

} // namespace quillane::app
