// SPDX-License-Identifier: Apache-2.0
// Disk images are opened like folders but never edited inside: the commands that would change
// what an image holds are refused, and the status line says why.
#include "app/editing/EditingController.h"

#include "app/window/ArchiveTreeView.h"
#include "app/window/FileListView.h"
#include "app/window/NUWindowController.h"
#include "core/tree/NUTreeObject.h"

#include <QItemSelectionModel>
#include <QStatusBar>

namespace quillane::app {

using core::NUTreeObject;

namespace {
QString readOnlyText()
{
    return EditingController::tr("Files inside disk images are read-only");
}
} // namespace

bool EditingController::insideDiskImage(const NUTreeObject *node)
{
    return node && (node->isDiskImage() || node->isInsideDiskImage());
}

bool EditingController::refusesDiskImageEdit(
    const QList<NUTreeObject *> &nodes, const NUTreeObject *target)
{
    bool refused = insideDiskImage(target);
    for (const NUTreeObject *node : nodes)
        refused = refused || (node && node->isInsideDiskImage());
    if (refused)
        window_.statusBar()->showMessage(readOnlyText());
    return refused;
}

void EditingController::updateDiskImageStatus()
{
    bool inside = false;
    for (const NUTreeObject *node : commandNodes())
        inside = inside || node->isInsideDiskImage();
    QStatusBar *bar = window_.statusBar();
    if (inside)
        bar->showMessage(readOnlyText());
    else if (bar->currentMessage() == readOnlyText())
        bar->clearMessage();
}

void EditingController::watchDiskImageSelection()
{
    // The views may get a new selection model with a new model: follow the current one.
    for (QAbstractItemView *view : { static_cast<QAbstractItemView *>(outlineView_.data()),
             static_cast<QAbstractItemView *>(tableView_.data()) }) {
        if (QItemSelectionModel *selection = view->selectionModel())
            connect(selection, &QItemSelectionModel::selectionChanged, this,
                [this] { updateDiskImageStatus(); });
    }
}

} // namespace quillane::app
