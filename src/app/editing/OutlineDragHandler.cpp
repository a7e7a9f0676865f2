// SPDX-License-Identifier: Apache-2.0
#include "app/editing/OutlineDragHandler.h"

#include "app/editing/EditingController.h"
#include "app/editing/EntryDragMimeData.h"
#include "app/window/ArchiveTreeView.h"
#include "app/window/EntryColumns.h"
#include "app/window/FileListView.h"
#include "app/window/NUWindowController.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPalette>

namespace quillane::app {

using document::edit::DropOperation;

namespace {

// The line between rows where a drop goes, in the text colour: a highlight-coloured line
// would vanish next to a selected row.
class InsertionLine : public QWidget {
public:
    explicit InsertionLine(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), parentWidget()->palette().color(QPalette::Text));
    }
};

Qt::DropAction actionFor(DropOperation operation)
{
    return operation == DropOperation::Move ? Qt::MoveAction : Qt::CopyAction;
}

} // namespace

OutlineDragHandler::OutlineDragHandler(EditingController &controller)
    : controller_(controller)
{
}

void OutlineDragHandler::showIndicator(const QRect &line)
{
    if (line.isNull()) {
        hideIndicator();
        return;
    }
    QWidget *viewport = controller_.window().nuOutlineView()->viewport();
    if (!indicator_)
        indicator_ = new InsertionLine(viewport);
    indicator_->setGeometry(line);
    indicator_->show();
    indicator_->raise();
}

void OutlineDragHandler::hideIndicator()
{
    if (indicator_)
        indicator_->hide();
}

bool OutlineDragHandler::dragEnter(QDragEnterEvent *event)
{
    // Taken at once so that every move is asked; each move then decides for its place.
    if (controller_.window().isBusy()) {
        event->ignore();
        return true;
    }
    event->acceptProposedAction();
    return true;
}

bool OutlineDragHandler::dragMove(QDragMoveEvent *event)
{
    const auto target = controller_.dropTargetAt(event->position().toPoint());
    const DropOperation operation = controller_.window().isBusy()
        ? DropOperation::None
        : controller_.validateDrop(event->mimeData(), target);
    if (operation == DropOperation::None) {
        hideIndicator();
        event->ignore();
        return true;
    }
    showIndicator(target.indicator);
    event->setDropAction(actionFor(operation));
    event->accept();
    return true;
}

bool OutlineDragHandler::dragLeave(QDragLeaveEvent *event)
{
    hideIndicator();
    event->accept();
    return true;
}

bool OutlineDragHandler::drop(QDropEvent *event)
{
    hideIndicator();
    const auto target = controller_.dropTargetAt(event->position().toPoint());
    const DropOperation operation = controller_.window().isBusy()
        ? DropOperation::None
        : controller_.validateDrop(event->mimeData(), target);
    if (operation == DropOperation::None) {
        event->ignore();
        return true;
    }
    event->setDropAction(actionFor(operation));
    if (controller_.acceptDrop(event->mimeData(), target))
        event->accept();
    else
        event->ignore();
    return true;
}

bool OutlineDragHandler::startDrag(Qt::DropActions)
{
    const QList<core::NUTreeObject *> nodes = controller_.window().selectedNodes();
    if (nodes.isEmpty())
        return true;
    auto *drag = new QDrag(controller_.window().nuOutlineView());
    drag->setMimeData(controller_.outlineDragData(nodes));
    // Inside the application a drag may move; whatever a target does with it, the entries
    // leave the archive only through a drop on one of its own folders.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    return true;
}

ListDragHandler::ListDragHandler(EditingController &controller)
    : controller_(controller)
{
}

bool ListDragHandler::startDrag(Qt::DropActions)
{
    FileListView *view = controller_.window().nuTableView();
    QModelIndexList rows = view->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
        [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList pathNames;
    for (const QModelIndex &row : rows)
        pathNames << row.data(kPathNameRole).toString();
    if (pathNames.isEmpty())
        return true;
    auto *drag = new QDrag(view);
    drag->setMimeData(controller_.listDragData(pathNames));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    return true;
}

} // namespace quillane::app
