// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <Qt>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;

namespace quillane::app {

// What a view does with drags: the editing code installs one of these on the outline (drops
// in, moves, drag-out) and on the list (drag-out). Each hook answers whether it handled the
// event; an unhandled event gets the view's own behaviour (which refuses foreign drops).
class ViewDragHandler {
public:
    virtual ~ViewDragHandler() = default;
    virtual bool dragEnter(QDragEnterEvent *) { return false; }
    virtual bool dragMove(QDragMoveEvent *) { return false; }
    virtual bool dragLeave(QDragLeaveEvent *) { return false; }
    virtual bool drop(QDropEvent *) { return false; }
    virtual bool startDrag(Qt::DropActions) { return false; }
};

} // namespace quillane::app
