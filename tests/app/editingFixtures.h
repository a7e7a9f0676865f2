// SPDX-License-Identifier: Apache-2.0
#pragma once

// Shared by the editing tests: archive windows over small mirrors, and synthetic drags.
#include "app/support/AppFixtures.h"
#include "support/TestSupport.h"

#include "app/editing/EditingController.h"
#include "app/window/ArchiveTreeModel.h"
#include "app/window/ArchiveTreeView.h"
#include "app/window/EntryColumns.h"
#include "app/window/NUWindowController.h"
#include "core/item/NuFXAttributeBlock.h"
#include "core/tree/NUTreeObject.h"
#include "document/PackrillDocument.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace editing_test {

namespace fs = std::filesystem;
using namespace quillane;
using quillane::app::EditingController;
using quillane::app::NUWindowController;
using quillane::core::NUTreeObject;

// Leaves withBlock and the resource fork at their defaults; a caller that wants a file without a
// block has to say so, as writeOutsideFile does.
inline test::MirrorFile mirrorFile(
    const std::string &text, std::uint32_t type = 0x06, std::uint32_t aux = 0x2000)
{
    test::MirrorFile file;
    file.data.assign(text.begin(), text.end());
    file.fileType = type;
    file.auxType = aux;
    return file;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a comparison
// with a known text fails instead of throwing.
inline std::string contents(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The raw bytes of the attribute, or nothing for a file without one; check before dereferencing.
inline std::optional<std::vector<std::uint8_t>> blockOf(const fs::path &path)
{
    return platform::getExtendedAttribute(path, platform::kNuFXAttribute);
}

// A window over a mirror holding A/x, A/y, B/sub/z and t.
class Workspace {
public:
    // The order matters: the files must be on disk before rebuildTree reads them, and the document
    // is then moved into the window, which owns it from there on. Later access goes through
    // document().
    explicit Workspace(const std::string &mirrorName = "mirror")
    {
        mirror = temp.path() / mirrorName;
        // Each file's text is its own path, so after a move or copy the contents tell where the
        // file came from.
        test::writeMirrorFile(mirror / "A" / "x", mirrorFile("A/x"));
        test::writeMirrorFile(mirror / "A" / "y", mirrorFile("A/y", 0x04, 0));
        test::writeMirrorFile(mirror / "B" / "sub" / "z", mirrorFile("B/sub/z"));
        test::writeMirrorFile(mirror / "t", mirrorFile("t", 0xFC, 0x0801));
        auto document = std::make_unique<document::PackrillDocument>(mirror);
        document->rebuildTree();
        window.reset(new NUWindowController(std::move(document)));
        window->setErrorSink([this](const Error &error) { errors.push_back(error.message()); });
        window->resize(800, 600);
        window->show();
        // Rows inside a closed folder have no rectangle, and onRow and aboveRow take their points
        // from visualRect.
        window->nuOutlineView()->expandAll();
    }

    ~Workspace()
    {
        // As a closing window goes: hidden first, while its document still backs the views.
        if (window)
            window->hide();
    }

    // After files were written into the mirror by the test itself.
    void reloadTree() const
    {
        // The rebuild must lie between these two calls, so that the model and its view learn that
        // the tree below them changes. Look nodes up again afterwards.
        model().beginTreeChange();
        document().rebuildTree();
        model().endTreeChange();
        view().expandAll();
    }

    EditingController &editing() const { return *EditingController::of(window.get()); }
    app::ArchiveTreeView &view() const { return *window->nuOutlineView(); }
    app::ArchiveTreeModel &model() const { return *window->treeModel(); }
    document::PackrillDocument &document() const { return *window->document(); }
    // Beside the mirror in the same temporary folder, never inside it, so walking the mirror does
    // not find these files.
    fs::path outside(const std::string &name) const { return temp.path() / "outside" / name; }

    QModelIndex index(const QString &pathName) const { return model().indexForPath(pathName); }
    // A folder's path ends in a slash ("A/"), a file's does not ("A/x"). A path that is not in the
    // tree gives null, which the tests use to show that an entry is gone.
    NUTreeObject *node(const QString &pathName) const
    {
        return model().nodeForIndex(index(pathName));
    }

    // An empty name means the top level. The names come from the model, in the order shown, which
    // need not be the order of the node's children.
    QStringList childNames(const QString &folder) const
    {
        QStringList names;
        const QModelIndex parent = folder.isEmpty() ? QModelIndex() : index(folder);
        for (int row = 0; row < model().rowCount(parent); ++row)
            names << model().index(row, 0, parent).data().toString();
        return names;
    }

    // Points of the outline's viewport: on a row, just above it (between it and the one
    // before), and below every row.
    QPoint onRow(const QString &pathName) const
    {
        return view().visualRect(index(pathName)).center();
    }
    QPoint aboveRow(const QString &pathName) const
    {
        // One pixel below the top edge: still within this row's rectangle, but near enough to the
        // border to count as the gap. A row from 40 to 59 gives y 41 here, and about 49 in onRow.
        const QRect rect = view().visualRect(index(pathName));
        return QPoint(rect.center().x(), rect.top() + 1);
    }
    QPoint belowAllRows() const { return QPoint(10, view().viewport()->height() - 3); }

    // A move over the outline followed by a drop, as the platform sends them. Answers whether
    // the drop was accepted, and the action the view chose while hovering.
    struct DropResult {
        bool moveAccepted = false;
        bool dropAccepted = false;
        Qt::DropAction action = Qt::IgnoreAction;
    };
    // The events only point to the data, so the caller keeps it alive until this returns.
    DropResult drop(const QMimeData *data, const QPoint &point,
        Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) const
    {
        DropResult result;
        QWidget *viewport = view().viewport();
        QDragEnterEvent enter(point, actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        // Read before the drop is sent, so both values tell what the view chose while hovering.
        // The drop follows even when the move was refused, so dropAccepted is an answer of its
        // own.
        result.moveAccepted = move.isAccepted();
        result.action = move.dropAction();
        QDropEvent dropEvent(QPointF(point), actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &dropEvent);
        result.dropAccepted = dropEvent.isAccepted();
        return result;
    }

    // Declared before the window and so destroyed after it: the mirror's folder is still there
    // while the window and its document go.
    test::TempDir temp;
    fs::path mirror;
    std::unique_ptr<NUWindowController> window;
    std::vector<std::string> errors;
};

// Makes file URLs, in the order of the paths; the caller owns the result.
inline std::unique_ptr<QMimeData> uriList(const std::vector<fs::path> &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const auto &path : paths)
        urls << QUrl::fromLocalFile(QString::fromStdString(path.string()));
    data->setUrls(urls);
    return data;
}

// Written without a block, as a file from outside the archive, so a block found on its copy in the
// mirror comes from the drop.
inline void writeOutsideFile(
    const fs::path &path, const std::string &text, const std::vector<std::uint8_t> &fork = {})
{
    test::MirrorFile file = mirrorFile(text, 0x04, 0);
    file.withBlock = false;
    file.resourceFork = fork;
    test::writeMirrorFile(path, file);
}

// Seconds since 1970, to compare with the system clock. The block must be a real one, as it is
// decoded without a check here.
inline std::int64_t archiveTimeOf(const std::vector<std::uint8_t> &block)
{
    return core::DateTimeToUNIXTime(core::NuFXAttributeBlock::decode(block).archiveWhen);
}

} // namespace editing_test
