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
#include <QStyle>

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
        // The line lies on top of the viewport, so mouse events must pass through it to the rows
        // below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is read from the viewport at each paint, so a changed palette shows at the
        // next repaint.
        painter.fillRect(rect(), parentWidget()->palette().color(QPalette::Text));
    }
};

// The folder row a drop goes into: the selection colour, faint, inside a frame in the text
// colour, so that it shows on a selected row as well.
class RowHighlight : public QWidget {
public:
    explicit RowHighlight(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor fill = parentWidget()->palette().color(QPalette::Highlight);
        // 70 of 255 is about 27 percent opacity, which keeps the row's own text readable under the
        // fill.
        fill.setAlpha(70);
        painter.fillRect(rect(), fill);
        painter.setPen(QPen(parentWidget()->palette().color(QPalette::Text), 1));
        // A one-pixel pen draws the right and bottom edges just outside the given rectangle. For a
        // row of 200 by 20 the frame is drawn as 199 by 19, so that all four sides stay inside the
        // widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Everything but Move becomes a copy, None included, so callers must deal with None before they
// ask.
Qt::DropAction actionFor(DropOperation operation)
{
    return operation == DropOperation::Move ? Qt::MoveAction : Qt::CopyAction;
}

} // namespace

OutlineDragHandler::OutlineDragHandler(EditingController &controller)
    : controller_(controller)
{
}

// Shows either the line or the row frame, never both: the other one is hidden first. Each widget
// is made on first use and then only moved and shown again. A null rectangle hides both.
void OutlineDragHandler::showIndicator(const QRect &line, bool row)
{
    if (line.isNull()) {
        hideIndicator();
        return;
    }
    QWidget *viewport = controller_.window().nuOutlineView()->viewport();
    // These are references to the members, so a widget created below is kept for the next call.
    QPointer<QWidget> &shown = row ? rowHighlight_ : indicator_;
    QPointer<QWidget> &other = row ? indicator_ : rowHighlight_;
    if (other)
        other->hide();
    // The viewport owns the new widget. If the viewport is destroyed, the guarded pointer turns
    // null and the next call makes another widget.
    if (!shown)
        shown = row ? static_cast<QWidget *>(new RowHighlight(viewport))
                    : static_cast<QWidget *>(new InsertionLine(viewport));
    shown->setGeometry(line);
    shown->show();
    shown->raise();
}

void OutlineDragHandler::hideIndicator()
{
    if (indicator_)
        indicator_->hide();
    if (rowHighlight_)
        rowHighlight_->hide();
}

// The widget stays in existence after a drag, so its visibility decides, not the pointer alone.
QWidget *OutlineDragHandler::rowHighlight() const
{
    return rowHighlight_ && rowHighlight_->isVisible() ? rowHighlight_.data() : nullptr;
}

// The return value is true in both cases; whether the drag is welcome is told through the event's
// accepted state.
bool OutlineDragHandler::dragEnter(QDragEnterEvent *event)
{
    // Taken at once so that every move is asked; each move then decides for its place.
    if (controller_.window().isBusy()) {
        // Qt sends no moves to a widget that ignored the enter, so a drag that arrives while the
        // window is busy stays refused until it enters again.
        event->ignore();
        return true;
    }
    event->acceptProposedAction();
    return true;
}

// Works out the target under the pointer and asks the controller about it afresh at each move. A
// busy window counts as None without asking. On None the indicator must go, or it would still mark
// the last valid place.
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
    showIndicator(target.indicator, target.intoRow);
    // The action is set first and then confirmed with a plain accept, because acceptProposedAction
    // would put the proposed action back in place of the one the controller chose.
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

// Target and operation are worked out again instead of being kept from the last move, since the
// window may have become busy or the pointer may have moved in between. The indicator is hidden
// first, so it disappears whichever way the drop ends.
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
    // Validation only permits the attempt. The event is accepted only if the controller reports
    // that the drop was carried out.
    if (controller_.acceptDrop(event->mimeData(), target))
        event->accept();
    else
        event->ignore();
    return true;
}

QString OutlineDragHandler::dragLabel(int count)
{
    return count == 1 ? EditingController::tr("1 item")
                      : EditingController::tr("%1 items").arg(count);
}

// Draws a rounded plate with an icon on the left and the item count beside it. The plate is sized
// from the view's font, so a longer label widens it.
QPixmap OutlineDragHandler::dragPixmap(const QWidget *view, int count)
{
    const QString text = dragLabel(count);
    const QFontMetrics metrics(view->font());
    const int iconSize = 32;
    const int padding = 6;
    // The width holds the icon, the text and three paddings. A label 50 wide gives 32 + 18 + 50 =
    // 100, and a font lower than the icon gives a height of 32 + 12 = 44.
    const QSize size(iconSize + 3 * padding + metrics.horizontalAdvance(text),
        std::max(iconSize, metrics.height()) + 2 * padding);
    const qreal scale = view->devicePixelRatioF();
    // The pixmap is allocated in device pixels and then told its ratio, so the painting below can
    // use logical sizes. At a ratio of 2, 100 by 44 becomes 200 by 88 pixels and stays sharp.
    QPixmap pixmap(size * scale);
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap has undefined contents; without this, the corners outside the rounded plate
    // would show them.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor back = view->palette().color(QPalette::Highlight);
    back.setAlpha(200);
    painter.setBrush(back);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 6, 6);
    const QIcon icon = view->style()->standardIcon(
        count == 1 ? QStyle::SP_FileIcon : QStyle::SP_DirIcon, nullptr, view);
    icon.paint(&painter, QRect(padding, (size.height() - iconSize) / 2, iconSize, iconSize));
    painter.setPen(view->palette().color(QPalette::HighlightedText));
    painter.setFont(view->font());
    // The text starts after the icon and two paddings, at 44. With a width of 100 it has 56 left:
    // 50 for the label and 6 as right-hand padding.
    painter.drawText(
        QRect(iconSize + 2 * padding, 0, size.width() - iconSize - 2 * padding, size.height()),
        Qt::AlignVCenter | Qt::AlignLeft, text);
    return pixmap;
}

// The actions offered by the view are not used; the handler sets its own in exec. True is returned
// even when nothing is selected and no drag starts.
bool OutlineDragHandler::startDrag(Qt::DropActions)
{
    const QList<core::NUTreeObject *> nodes = controller_.window().selectedNodes();
    if (nodes.isEmpty())
        return true;
    auto *drag = new QDrag(controller_.window().nuOutlineView());
    // The drag takes ownership of the data, so it is not deleted here.
    drag->setMimeData(controller_.outlineDragData(nodes));
    drag->setPixmap(OutlineDragHandler::dragPixmap(
        controller_.window().nuOutlineView(), static_cast<int>(nodes.size())));
    // Inside the application a drag may move; whatever a target does with it, the entries
    // leave the archive only through a drop on one of its own folders.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    return true;
}

ListDragHandler::ListDragHandler(EditingController &controller)
    : controller_(controller)
{
}

// Starts a drag of the selected rows by path name. Only copying is offered, so a target cannot ask
// for a move.
bool ListDragHandler::startDrag(Qt::DropActions)
{
    FileListView *view = controller_.window().nuTableView();
    QModelIndexList rows = view->selectionModel()->selectedRows();
    // The selection model promises no particular order, so the rows are sorted to give the names
    // from top to bottom as displayed.
    std::sort(rows.begin(), rows.end(),
        [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList pathNames;
    for (const QModelIndex &row : rows)
        pathNames << row.data(kPathNameRole).toString();
    if (pathNames.isEmpty())
        return true;
    auto *drag = new QDrag(view);
    drag->setMimeData(controller_.listDragData(pathNames));
    drag->setPixmap(OutlineDragHandler::dragPixmap(view, static_cast<int>(pathNames.size())));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    return true;
}

} // namespace quillane::app
