// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/window/ViewDragHandler.h"

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace quillane::app {

class EditingController;

// The outline's drags: drops in (validated on every move), moves inside the window, and
// drag-out of the selected entries.
class OutlineDragHandler : public ViewDragHandler {
public:
    explicit OutlineDragHandler(EditingController &controller);

    bool dragEnter(QDragEnterEvent *event) override;
    bool dragMove(QDragMoveEvent *event) override;
    bool dragLeave(QDragLeaveEvent *event) override;
    bool drop(QDropEvent *event) override;
    bool startDrag(Qt::DropActions supportedActions) override;

    // The folder row lit up while a drag hovers over it; null when none is.
    QWidget *rowHighlight() const;

    // What a drag out of the window shows under the pointer: an icon and the number of items
    // ("3 items").
    static QString dragLabel(int count);
    static QPixmap dragPixmap(const QWidget *view, int count);

private:
    void showIndicator(const QRect &line, bool row);
    void hideIndicator();

    EditingController &controller_;
    QPointer<QWidget> indicator_;
    QPointer<QWidget> rowHighlight_;
};

// The list's drags: drag-out only, as copies made by the window's copy jobs.
class ListDragHandler : public ViewDragHandler {
public:
    explicit ListDragHandler(EditingController &controller);

    bool startDrag(Qt::DropActions supportedActions) override;

private:
    EditingController &controller_;
};

} // namespace quillane::app
