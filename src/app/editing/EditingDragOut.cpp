// SPDX-License-Identifier: Apache-2.0
// Entries leaving an archive window: the drag's data, and the files written when a target asks.
#include "app/editing/EditingController.h"

#include "app/editing/EntryDragMimeData.h"
#include "app/window/DialogFolders.h"
#include "app/window/NUWindowController.h"
#include "core/tree/NUTreeObject.h"
#include "document/PackrillDocument.h"
#include "document/edit/ArchiveEditor.h"
#include "document/edit/CopyJobQueue.h"

#include <QFileDialog>
#include <QPointer>
#include <algorithm>

namespace fs = std::filesystem;

namespace quillane::app {

using core::NUTreeObject;

namespace {

// One chooser is shared by all controllers: setFolderChooser stores it here and chooseFolder reads
// it. While it is empty, the standard folder dialog is used.
EditingController::FolderChooser &folderChooser()
{
    static EditingController::FolderChooser chooser;
    return chooser;
}

QString chooseFolder(NUWindowController *window, const QString &title)
{
    // An installed chooser takes the place of the dialog. An empty answer means no folder was
    // chosen, and the callers then write nothing.
    const QString folder = folderChooser()
        ? folderChooser()(window, title)
        : QFileDialog::getExistingDirectory(window, title, DialogFolders::startFolder(window));
    DialogFolders::remember(window, folder);
    return folder;
}

} // namespace

void EditingController::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

// The data carries path names, and the files are written only when a target asks for them. Nodes
// are looked up again by name at that moment, so an entry that has left the tree since the drag
// began is skipped and no old pointer is followed.
EntryDragMimeData *EditingController::outlineDragData(const QList<NUTreeObject *> &nodes)
{
    arrayOfDraggedNodes_ = nodes;
    QStringList pathNames;
    for (const NUTreeObject *node : nodes)
        pathNames << QString::fromStdString(node->pathName());
    // The drag's data can outlive this controller. The guarded pointer then turns null and the
    // writer answers with an empty list.
    QPointer<EditingController> self(this);
    return new EntryDragMimeData(&window_, EntryDragMimeData::Source::Outline, pathNames,
        [self, pathNames](const fs::path &folder) {
            return self ? self->namesOfPromisedFilesDroppedAtDestination(pathNames, folder)
                        : QStringList();
        });
}

// Works like outlineDragData, but the List source makes the data offer files only, and the writer
// goes through the copy queue.
EntryDragMimeData *EditingController::listDragData(const QStringList &pathNames)
{
    QPointer<EditingController> self(this);
    return new EntryDragMimeData(&window_, EntryDragMimeData::Source::List, pathNames,
        [self, pathNames](const fs::path &folder) {
            return self ? self->namesOfPromisedFilesForDraggedRows(pathNames, folder)
                        : QStringList();
        });
}

QStringList EditingController::namesOfPromisedFilesDroppedAtDestination(
    const QStringList &pathNames, const fs::path &folder)
{
    window_.startAnimation();
    QStringList names;
    for (const QString &pathName : pathNames) {
        NUTreeObject *node = nodeForPathName(pathName);
        // A name that no longer leads to a node is passed over, and the remaining names are still
        // written.
        if (!node)
            continue;
        editor_->copyItemAtNode(*node, folder);
        names << QString::fromStdString(node->fileName());
    }
    window_.stopAnimation();
    return names;
}

// Sorts the rows into three kinds: folders are left out, files inside disk images are written at
// once, and the others are gathered for the copy queue. Names of image files therefore come first
// in the answer, even when their rows were lower in the list.
QStringList EditingController::namesOfPromisedFilesForDraggedRows(
    const QStringList &pathNames, const fs::path &folder)
{
    std::vector<std::string> files;
    QStringList names;
    for (const QString &pathName : pathNames) {
        // Folder entries are recognised by their trailing slash: "docs/" is skipped while
        // "docs/a.txt" is copied.
        if (pathName.endsWith(QLatin1Char('/')))
            continue;
        // Files inside disk images have no mirror file for the queue to copy: they are
        // written from the image, as the outline's drag does.
        NUTreeObject *node = nodeForPathName(pathName);
        if (node && node->isInsideDiskImage()) {
            if (editor_->copyItemAtNode(*node, folder))
                names << QString::fromStdString(node->fileName());
            continue;
        }
        files.push_back(pathName.toStdString());
    }
    // The gathered files go to the queue in a single call, and only the names it hands back are
    // reported.
    for (const auto &name :
        jobs_->copyEntries(window_.document()->archiveInSituPath(), files, folder))
        names << QString::fromStdString(name);
    return names;
}

// The question about duplicates is asked once for the whole list and before anything is written,
// so a refusal leaves the folder untouched and gives an empty list.
QStringList EditingController::extract(const QList<NUTreeObject *> &nodes, const fs::path &folder)
{
    std::vector<NUTreeObject *> list(nodes.begin(), nodes.end());
    // A drag target decides about its own duplicates; a folder the user chose for Extract...
    // may hold files of theirs, which are not replaced without asking.
    const bool clash = std::any_of(list.begin(), list.end(), [&](const NUTreeObject *node) {
        std::error_code ec;
        // The link itself is examined, not what it points to, so a dangling symbolic link also
        // counts as a clash. With the error code, a failed lookup does not throw here.
        return fs::exists(fs::symlink_status(folder / node->fileName(), ec));
    });
    if (clash && !replaceDuplicates())
        return {};
    window_.startAnimation();
    QStringList names;
    for (const auto &name : editor_->extractNodes(list, folder))
        names << QString::fromStdString(name);
    window_.stopAnimation();
    return names;
}

void EditingController::extractSelection()
{
    const QList<NUTreeObject *> nodes = commandNodes();
    if (nodes.isEmpty())
        return;
    const QString folder = chooseFolder(&window_, tr("Extract"));
    if (!folder.isEmpty())
        extract(nodes, fs::path(folder.toStdString()));
}

// Differs from extractSelection only in taking the top-level nodes, whatever is selected. An empty
// archive returns before the folder question.
void EditingController::extractAll()
{
    const auto roots = editor_->topLevel();
    if (roots.empty())
        return;
    const QString folder = chooseFolder(&window_, tr("Extract All"));
    if (!folder.isEmpty())
        extract(QList<NUTreeObject *>(roots.begin(), roots.end()), fs::path(folder.toStdString()));
}

} // namespace quillane::app
