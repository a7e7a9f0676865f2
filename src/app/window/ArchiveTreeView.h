// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QSet>
#include <QString>
#include <QTreeView>

namespace quillane::app {

class ViewDragHandler;

// The tree tab's view. Keeps folders open across model resets (by path) and passes drags to
// a ViewDragHandler when one is installed.
class ArchiveTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit ArchiveTreeView(QWidget *parent = nullptr);

    void setDragHandler(ViewDragHandler *handler) { dragHandler_ = handler; }
    ViewDragHandler *dragHandler() const { return dragHandler_; }

    // Paths ("A/B/") of the open folders.
    QSet<QString> expandedPaths() const;
    void expandPaths(const QSet<QString> &paths);

    void setModel(QAbstractItemModel *model) override;

Q_SIGNALS:
    // Space or Return on a row: the window previews or exports it.
    void previewRequested();
    void activatedWithKeyboard();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    ViewDragHandler *dragHandler_ = nullptr;
    QSet<QString> pendingExpansion_;
};

} // namespace quillane::app
