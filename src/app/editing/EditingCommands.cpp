// SPDX-License-Identifier: Apache-2.0
// The outline's context menu, removal, disk images and the attribute editor, and the Archive
// menu's editing items.
#include "app/editing/EditingController.h"

#include "app/AppMenus.h"
#include "app/ErrorAlert.h"
#include "app/editing/ApplicationHistory.h"
#include "app/editing/AttributesWindowController.h"
#include "app/window/ArchiveTreeModel.h"
#include "app/window/ArchiveTreeView.h"
#include "app/window/DialogFolders.h"
#include "app/window/EntryCommands.h"
#include "app/window/NUWindowController.h"
#include "core/tree/NUTreeObject.h"
#include "document/edit/ArchiveEditor.h"
#include "document/edit/ContextMenuRules.h"
#include "document/edit/DiskImage.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace fs = std::filesystem;

namespace quillane::app {

using core::NUTreeObject;
using document::edit::ContextCommand;

namespace {

// Carries the user's editing commands from the menus to the archive editor. Menu actions look up
// the window's EditingController when triggered and call its methods, which test for a busy window
// and for disk image entries before they hand nodes to editor_. Context menu actions hold a path
// name and find the node again when they run. Edit > Undo and Redo go to the window's controller,
// or to ApplicationHistory in a menu without a window. The two functions held here as statics can
// replace the image dialog and the modal attribute editor.
EditingController::ImageChooser &imageChooser()
{
    static EditingController::ImageChooser chooser;
    return chooser;
}

EditingController::AttributesRunner &attributesRunner()
{
    static EditingController::AttributesRunner runner;
    return runner;
}

QString chooseImage(NUWindowController *window)
{
    // A chooser that is set takes the dialog's place; setting an empty one brings the dialog back.
    const QString image = imageChooser()
        ? imageChooser()(window)
        : QFileDialog::getOpenFileName(window, EditingController::tr("Add Disk Image"),
            DialogFolders::startFolder(window),
            EditingController::tr("Disk images (%1)").arg(QStringLiteral("*.do *.po *.dsk *.img")));
    // Also reached with an empty path after Cancel; the caller tests for that.
    DialogFolders::remember(window, image);
    return image;
}

} // namespace

void EditingController::setImageChooser(ImageChooser chooser)
{
    imageChooser() = std::move(chooser);
}

void EditingController::setAttributesRunner(AttributesRunner runner)
{
    attributesRunner() = std::move(runner);
}

QMenu *EditingController::contextMenuFor(const QPoint &position)
{
    ArchiveTreeView *view = window_.nuOutlineView();
    const QModelIndex clicked = view->indexAt(position);
    NUTreeObject *node = window_.treeModel()->nodeForIndex(clicked);
    const bool clickedSelected = clicked.isValid()
        && view->selectionModel()->isRowSelected(clicked.row(), clicked.parent());
    // Counts rows, not cells, so a selected row with several columns counts once.
    const std::size_t selectedCount = view->selectionModel()->selectedRows().size();
    const auto kind = !node       ? document::edit::ClickedKind::Nothing
        : node->hasChildrenList() ? document::edit::ClickedKind::Folder
                                  : document::edit::ClickedKind::File;
    auto state = document::edit::contextMenuState(kind, clickedSelected, selectedCount);
    // On the image's own row, attribute editing and removal keep what contextMenuState() allowed;
    // for entries inside it both are switched off. Adding an image is off in either case.
    if (node && (node->isInsideDiskImage() || node->isDiskImage())) {
        // Inside an image only reading works; the image itself can still be removed.
        state.editAttributes = state.editAttributes && node->isDiskImage();
        state.addDiskImage = false;
        state.remove = state.remove && node->isDiskImage();
    }
    // The actions keep this path and not the node, because the tree may change while the menu is
    // open. A path that no longer leads to a node makes Edit Attributes and Remove do nothing.
    const QString pathName = node ? QString::fromStdString(node->pathName()) : QString();

    auto *menu = new QMenu(view);
    auto add = [&](ContextCommand tag, const QString &title, auto action) {
        QAction *item = menu->addAction(title, this, action);
        item->setData(static_cast<int>(tag));
        const bool edits = tag == ContextCommand::EditAttributes || tag == ContextCommand::Remove
            || tag == ContextCommand::AddDiskImage;
        // A busy window disables just the three edits; More Info and Preview follow state alone.
        item->setEnabled(state.enabled(tag) && !(edits && window_.isBusy()));
    };
    add(ContextCommand::EditAttributes, tr("Edit Attributes…"), [this, pathName] {
        if (NUTreeObject *target = nodeForPathName(pathName))
            editAttributes({ target });
    });
    add(ContextCommand::MoreInfo, tr("More Info…"),
        [this, pathName] { EntryCommands::moreFileInfo(window_, pathName); });
    add(ContextCommand::Preview, tr("Preview"),
        [this, pathName] { EntryCommands::previewDocument(window_, pathName); });
    menu->addSeparator();
    // Whether the clicked row was selected is fixed when the menu is built, while the selection
    // itself is read when Remove is chosen.
    add(ContextCommand::Remove, tr("Remove"), [this, pathName, clickedSelected] {
        // The whole selection when the clicked row is part of it, else the clicked row alone.
        if (clickedSelected)
            removeItems(window_.selectedNodes());
        else if (NUTreeObject *target = nodeForPathName(pathName))
            removeItems({ target });
    });
    // A click on empty space has an empty path and gives a null target, the top level.
    add(ContextCommand::AddDiskImage, tr("Add Disk Image…"), [this, pathName] {
        chooseAndAddDiskImage(pathName.isEmpty() ? nullptr : nodeForPathName(pathName));
    });
    return menu;
}

void EditingController::showContextMenu(const QPoint &position)
{
    QMenu *menu = contextMenuFor(position);
    // The position is in viewport coordinates, as indexAt() takes it, so it is mapped from the
    // viewport and not from the view.
    menu->exec(window_.nuOutlineView()->viewport()->mapToGlobal(position));
    // The menu is a child of the view and would otherwise stay until the view goes, one more for
    // every right click.
    menu->deleteLater();
}

void EditingController::removeItems(const QList<NUTreeObject *> &nodes)
{
    // The disk image test comes last, so it is not made for an empty list or a busy window.
    if (nodes.isEmpty() || window_.isBusy() || refusesDiskImageEdit(nodes))
        return;
    editor_->removeItems(std::vector<NUTreeObject *>(nodes.begin(), nodes.end()));
}

void EditingController::removeSelection()
{
    removeItems(window_.selectedNodes());
}

bool EditingController::addDiskImage(const fs::path &image, NUTreeObject *target)
{
    if (window_.isBusy() || refusesDiskImageEdit({}, target))
        return false;
    std::error_code ec;
    // This overload reports a missing or unreadable file in ec where the other one would throw.
    const auto size = fs::file_size(image, ec);
    if (ec || !document::edit::diskImageGeometry(size))
        return false; // not a disk image we take: no message
    // The image's path goes on the clipboard as a file list, as a drop of it would carry.
    auto *clip = new QMimeData;
    clip->setUrls({ QUrl::fromLocalFile(QString::fromStdString(image.string())) });
    // The clipboard takes ownership of clip. This comes after the size test, so a file that is
    // turned down leaves the clipboard as it was.
    QGuiApplication::clipboard()->setMimeData(clip);
    return editor_->addDiskImage(image, target).added;
}

void EditingController::chooseAndAddDiskImage(NUTreeObject *target)
{
    const QString image = chooseImage(&window_);
    if (!image.isEmpty())
        addDiskImage(fs::path(image.toStdString()), target);
}

void EditingController::editAttributes(const QList<NUTreeObject *> &nodes)
{
    // Tested on the full selection, before the filter below could drop the node that causes the
    // refusal.
    if (refusesDiskImageEdit(nodes))
        return;
    std::vector<NUTreeObject *> files;
    for (NUTreeObject *node : nodes) {
        // Folders and other nodes without a mirror file are skipped: one folder and two files open
        // the editor for the two files.
        if (node && node->isMirrorFile())
            files.push_back(node);
    }
    if (files.empty() || window_.isBusy())
        return;
    AttributesWindowController editor(&window_);
    // The runner gets a loaded editor that is not shown. The editor is a local object, so the
    // runner must be done with it when it returns.
    if (attributesRunner()) {
        editor.load(files, *editor_);
        attributesRunner()(editor);
        return;
    }
    editor.editAttributes(files, *editor_);
}

void EditingController::editSelectedAttributes()
{
    editAttributes(commandNodes());
}

namespace {

// Edit > Undo and Redo, named after the edit they act on and enabled only when there is one.
// A window without an archive offers the application's own steps (Clean).
void addApplicationUndoItems(QMenu *menu, QAction *undo, QAction *redo)
{
    auto &history = ApplicationHistory::instance();
    // With the menu as context, the connection ends when the menu is destroyed.
    QObject::connect(undo, &QAction::triggered, menu, [menu] {
        if (!ApplicationHistory::instance().undo())
            ErrorAlert::show(menu->window(), ApplicationHistory::incompleteError(true));
    });
    QObject::connect(redo, &QAction::triggered, menu, [menu] {
        if (!ApplicationHistory::instance().redo())
            ErrorAlert::show(menu->window(), ApplicationHistory::incompleteError(false));
    });
    auto refresh = [undo, redo] {
        const auto &steps = ApplicationHistory::instance().history();
        undo->setEnabled(steps.canUndo());
        undo->setText(QString::fromStdString(steps.undoName()));
        redo->setEnabled(steps.canRedo());
        redo->setText(QString::fromStdString(steps.redoName()));
    };
    // changed() comes from an object that outlives the menus; undo as context cuts the connection
    // before refresh could use a deleted action.
    QObject::connect(&history, &ApplicationHistory::changed, undo, refresh);
    // Sets the first texts and states, since changed() is sent only by later steps.
    refresh();
}

const MenuExtension undoItems { [](MenuPlace place, QMenu *menu, NUWindowController *window) {
    if (place != MenuPlace::Edit)
        return;
    QAction *undo = menu->addAction(EditingController::tr("&Undo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setObjectName(QStringLiteral("undoItem"));
    QAction *redo = menu->addAction(EditingController::tr("&Redo"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    redo->setObjectName(QStringLiteral("redoItem"));
    // Without a window there is no EditingController to ask, so both items work on the
    // application's history alone.
    if (!window) {
        addApplicationUndoItems(menu, undo, redo);
        return;
    }
    // The controller is fetched at the click because it does not exist yet when the menus are
    // built.
    QObject::connect(undo, &QAction::triggered, window, [window] {
        if (EditingController *editing = EditingController::of(window))
            editing->undo();
    });
    QObject::connect(redo, &QAction::triggered, window, [window] {
        if (EditingController *editing = EditingController::of(window))
            editing->redo();
    });
    // Nothing to undo yet; the window's editing controller, made after the menus, keeps both
    // items up to date with its history from then on.
    undo->setEnabled(false);
    redo->setEnabled(false);
    // Refreshes on opening as well, so the items show the current steps even if no signal
    // announced a change.
    QObject::connect(menu, &QMenu::aboutToShow, undo, [window] {
        if (EditingController *editing = EditingController::of(window))
            editing->refreshUndoItems();
    });
    menu->addSeparator();
} };

const MenuExtension editingItems { [](MenuPlace place, QMenu *menu, NUWindowController *window) {
    if (place != MenuPlace::Archive || !window)
        return;
    menu->addSeparator();
    // Builds an item whose command gets the window's controller when triggered; without a
    // controller the item does nothing.
    auto add
        = [&](const QString &title, const QKeySequence &keys, auto command, bool edits = true) {
              QAction *item = menu->addAction(title, window, [window, command] {
                  if (EditingController *editing = EditingController::of(window))
                      command(*editing);
              });
              item->setShortcut(keys);
              // Edits are offered only while the window may change its archive (not read-only).
              if (edits) {
                  item->setEnabled(!window->isReadOnly());
                  // A shortcut works without the menu being opened, so this state can be out of
                  // date. For that reason removeItems(), editAttributes() and addDiskImage() test
                  // isBusy() again themselves.
                  QObject::connect(menu, &QMenu::aboutToShow, item,
                      [window, item] { item->setEnabled(!window->isBusy()); });
              }
          };
    // Passing false for edits leaves both extract items enabled whatever the window's state, as
    // extraction does not change the archive.
    add(
        EditingController::tr("E&xtract…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
        [](EditingController &editing) { editing.extractSelection(); }, false);
    add(
        EditingController::tr("Extract &All…"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E),
        [](EditingController &editing) { editing.extractAll(); }, false);
    add(EditingController::tr("Edit A&ttributes…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
        [](EditingController &editing) { editing.editSelectedAttributes(); });
    add(EditingController::tr("Add &Disk Image…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
        [](EditingController &editing) {
            // Into the selected folder, else at the top level.
            NUTreeObject *target = nullptr;
            const auto nodes = editing.window().selectedNodes();
            // Only a single selected folder becomes the target; one file, or two folders, leave it
            // null and the image goes to the top level.
            if (nodes.size() == 1 && nodes.front()->hasChildrenList())
                target = nodes.front();
            editing.chooseAndAddDiskImage(target);
        });
    // The empty key sequence gives this item no shortcut of its own.
    add(EditingController::tr("&Remove"), QKeySequence(),
        [](EditingController &editing) { editing.removeItems(editing.commandNodes()); });
} };

} // namespace

} // namespace quillane::app
