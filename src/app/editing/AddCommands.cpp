// SPDX-License-Identifier: Apache-2.0
// Add Files… and Add Folder…, and the toolbar's editing commands.
#include "app/editing/AddCommands.h"

#include "app/editing/EditingController.h"
#include "app/window/DialogFolders.h"
#include "app/window/NUWindowController.h"
#include "app/window/WindowExtension.h"
#include "core/tree/NUTreeObject.h"

#include <QAction>
#include <QFileDialog>
#include <QUrl>

namespace quillane::app {

using core::NUTreeObject;

namespace {

// Connects the toolbar's add, extract and delete actions to the window's EditingController. Both
// add commands run chooseAndAdd, which takes paths from a replaceable chooser or Qt's file dialog
// and gives them to addPaths; that derives a target from the selection and submits the paths as
// file URLs through the controller's drop handling. The static WindowExtension at the end makes
// the connections and refreshes the enabled states on statusChanged.
AddCommands::Chooser &filesChooser()
{
    static AddCommands::Chooser chooser;
    return chooser;
}

AddCommands::Chooser &folderChooser()
{
    static AddCommands::Chooser chooser;
    return chooser;
}

// Null is accepted as input because addTarget may pass a missing parent. A disk image and anything
// inside one are refused even when they have a children list.
bool acceptsItems(const NUTreeObject *node)
{
    return node && node->hasChildrenList() && !node->isDiskImage() && !node->isInsideDiskImage();
}

void chooseAndAdd(NUWindowController &window, bool folders)
{
    if (window.isBusy())
        return;
    const QString start = DialogFolders::startFolder(&window);
    QStringList paths;
    if (folders) {
        // A chooser that has been set replaces the dialog; an empty result from either ends the
        // command.
        if (folderChooser()) {
            paths = folderChooser()(&window, start);
        } else {
            const QString folder = QFileDialog::getExistingDirectory(
                &window, EditingController::tr("Add Folder"), start);
            if (!folder.isEmpty())
                paths << folder;
        }
    } else {
        paths = filesChooser()
            ? filesChooser()(&window, start)
            : QFileDialog::getOpenFileNames(&window, EditingController::tr("Add Files"), start);
    }
    if (paths.isEmpty())
        return;
    DialogFolders::remember(&window, paths.first());
    AddCommands::addPaths(window, paths);
}

} // namespace

void AddCommands::setFilesChooser(Chooser chooser)
{
    filesChooser() = std::move(chooser);
}

void AddCommands::setFolderChooser(Chooser chooser)
{
    folderChooser() = std::move(chooser);
}

// A selected folder is its own target, while a selected file or disk image gives its parent if
// that accepts items. With zero or two nodes selected the result is null.
NUTreeObject *AddCommands::addTarget(const NUWindowController &window)
{
    const QList<NUTreeObject *> nodes = window.selectedNodes();
    if (nodes.size() != 1)
        return nullptr;
    NUTreeObject *node = nodes.front();
    if (acceptsItems(node))
        return node;
    auto *parent = static_cast<NUTreeObject *>(node->parentObject());
    return acceptsItems(parent) ? parent : nullptr;
}

bool AddCommands::addPaths(NUWindowController &window, const QStringList &paths)
{
    EditingController *editing = EditingController::of(&window);
    if (!editing || paths.isEmpty())
        return false;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    // The target may be null here and is passed on as such.
    return editing->handleDropsFromFinder(urls, addTarget(window));
}

void AddCommands::addFiles(NUWindowController &window)
{
    chooseAndAdd(window, false);
}

void AddCommands::addFolder(NUWindowController &window)
{
    chooseAndAdd(window, true);
}

namespace {

// The toolbar's editing commands, and their state: edits only while the archive may change.
const WindowExtension toolbarCommands { [](NUWindowController &window) {
    using Action = NUWindowController::WindowAction;
    // The slots run long after this function returns, so they copy this pointer; having the window
    // as context ends the connections with it.
    NUWindowController *target = &window;
    const auto connectAction = [&](Action which, auto command) {
        QAction *action = window.windowAction(which);
        // The controller is looked up on each trigger, so it need not exist yet when the actions
        // are connected.
        QObject::connect(action, &QAction::triggered, &window, [target, command] {
            if (EditingController *editing = EditingController::of(target))
                command(*target, *editing);
        });
    };
    connectAction(Action::AddFiles,
        [](NUWindowController &w, EditingController &) { AddCommands::addFiles(w); });
    connectAction(Action::AddFolder,
        [](NUWindowController &w, EditingController &) { AddCommands::addFolder(w); });
    connectAction(Action::Extract,
        [](NUWindowController &, EditingController &editing) { editing.extractSelection(); });
    connectAction(Action::Delete, [](NUWindowController &w, EditingController &editing) {
        // Checked again at the click, since the button's state is only as fresh as the last
        // statusChanged.
        if (!w.isBusy())
            editing.removeItems(editing.commandNodes());
    });
    const auto refresh = [target] {
        const bool editable = !target->isBusy();
        const bool selected = !target->selectedPathName().isEmpty();
        target->windowAction(Action::AddFiles)->setEnabled(editable);
        target->windowAction(Action::AddFolder)->setEnabled(editable);
        target->windowAction(Action::Delete)->setEnabled(editable && selected);
        // Extract ignores the busy state: with a selection in a busy window, Delete is off but
        // Extract stays on.
        target->windowAction(Action::Extract)->setEnabled(selected);
    };
    // Sets the initial state, as the signal only covers later changes.
    refresh();
    QObject::connect(&window, &NUWindowController::statusChanged, &window, refresh);
} };

} // namespace

} // namespace quillane::app
