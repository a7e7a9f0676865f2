// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QTableView>

namespace quillane::app {

class ViewDragHandler;

// The list tab's view: every file, sortable by any column; drags go to a ViewDragHandler
// (drag-out only) when one is installed.
class FileListView : public QTableView {
    Q_OBJECT
public:
    explicit FileListView(QWidget *parent = nullptr);

    void setDragHandler(ViewDragHandler *handler) { dragHandler_ = handler; }
    ViewDragHandler *dragHandler() const { return dragHandler_; }

Q_SIGNALS:
    void previewRequested();
    void activatedWithKeyboard();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    ViewDragHandler *dragHandler_ = nullptr;
};

} // namespace quillane::app
