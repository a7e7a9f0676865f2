// SPDX-License-Identifier: Apache-2.0
#include "app/ScreenshotMode.h"

#include "app/window/ArchiveTreeModel.h"
#include "app/window/ArchiveTreeView.h"
#include "app/window/NUWindowController.h"
#include "core/tree/NUTreeObject.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace quillane::app {

// Drives one unattended run that ends in a picture or an error. windowOpened sizes the window, has
// prepare arrange its tree and starts a timer; capture then saves the picture, records the outcome
// in status_ and calls quit_. status_ starts at 1 and turns 0 only after a successful save, while
// openFailed ends the event loop with 1 itself.
ScreenshotMode::ScreenshotMode(
    const QString &outputPath, std::function<void()> quit, QObject *parent)
    : QObject(parent)
    , outputPath_(outputPath)
    , quit_(std::move(quit))
{
}

void ScreenshotMode::prepare(NUWindowController &window)
{
    ArchiveTreeModel *model = window.treeModel();
    ArchiveTreeView *view = window.nuOutlineView();
    QModelIndex folder;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (model->hasChildren(index)) {
            folder = index;
            break;
        }
    }
    // With only plain files at the top level, the tree is left as it is and nothing is selected.
    if (!folder.isValid())
        return;
    view->expand(folder);
    // The first file near the top: in the folder's first subfolder when it starts with one
    // (opened too), else the folder's first file.
    const auto firstFile = [model](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex child = model->index(row, 0, parent);
            if (model->nodeForIndex(child)->isLeaf())
                return child;
        }
        return QModelIndex();
    };
    QModelIndex file;
    const QModelIndex first = model->index(0, 0, folder);
    if (first.isValid() && model->hasChildren(first)) {
        view->expand(first);
        file = firstFile(first);
    }
    // Reached without a file when the folder's first entry is no subfolder, or when that subfolder
    // holds no file directly; firstFile does not descend.
    if (!file.isValid())
        file = firstFile(folder);
    if (file.isValid())
        view->setCurrentIndex(file);
    // Selecting a row can scroll the view to it, so the scroll back to the top comes after.
    view->scrollToTop();
    view->setFocus();
}

// The window must still exist when the timer fires, as the callback keeps only its pointer.
void ScreenshotMode::windowOpened(NUWindowController *window)
{
    window->resize(1000, 600);
    prepare(*window);
    // Let the window system map and paint the window before it is captured.
    QTimer::singleShot(1500, this, [this, window] { capture(window); });
}

void ScreenshotMode::capture(NUWindowController *window)
{
    QPixmap picture;
    if (QScreen *screen = window->screen())
        picture = screen->grabWindow(window->winId());
    // A screen grab can come back empty where the platform does not permit it; the widget then
    // renders itself into the picture.
    if (picture.isNull() || picture.width() < 10)
        picture = window->grab();
    const bool saved = picture.save(outputPath_, "PNG");
    QTextStream(stdout) << (saved ? "saved " : "could not save ") << outputPath_ << " ("
                        << picture.width() << "x" << picture.height() << ")\n";
    // Set before quit_, so that the status is already right when the program ends.
    status_ = saved ? 0 : 1;
    quit_();
}

void ScreenshotMode::openFailed(const QString &path, const QString &message)
{
    QTextStream(stderr) << "could not open " << path << ": " << message << "\n";
    QApplication::exit(1);
}

} // namespace quillane::app
