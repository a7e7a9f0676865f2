// SPDX-License-Identifier: Apache-2.0
// Comments edited in More Info: written to the entry's mirror file as one step of the edit
// history, so that Undo takes them back; the save stores them with the record.
#include "app/editing/EditingController.h"
#include "app/window/EntryDetails.h"
#include "app/window/NUWindowController.h"
#include "app/window/WindowExtension.h"
#include "base/Error.h"
#include "core/tree/NUTreeObject.h"
#include "document/edit/ArchiveEditor.h"
#include "document/edit/CommentEditing.h"

namespace quillane::app {

namespace {

// Installs a comment editor on each window it is called for. The function gets a path name and a
// text, finds the entry, writes the comment to its mirror file with the window's edit history, and
// then brings the details, the entry and the Undo items up to date. It returns true when the file
// holds the text and false when the edit was refused or failed.
const WindowExtension commentEditing { [](NUWindowController &window) {
    NUWindowController *target = &window;
    window.setCommentEditor([target](const QString &pathName, const QString &text) {
        // Looked up on each call, so no controller or node pointer is kept that could outlive its
        // object.
        EditingController *editing = EditingController::of(target);
        core::NUTreeObject *node = editing ? editing->nodeForPathName(pathName) : nullptr;
        // Refused without a message: unknown paths, a busy window, entries without a mirror file
        // and entries inside a disk image.
        if (!node || target->isBusy() || !node->isMirrorFile() || node->isInsideDiskImage())
            return false;
        using document::edit::CommentEdit;
        const auto file = editing->editor().mirrorPathOf(*node);
        const std::string path = pathName.toStdString();
        switch (document::edit::setMirrorComment(
            file, text.toStdString(), &editing->editor().history())) {
        // Counts as success, but nothing was written, so the entry and the history are not
        // refreshed.
        case CommentEdit::Unchanged:
            return true;
        case CommentEdit::Written:
            target->entryDetails().forget(path);
            editing->entryDidChange(node);
            editing->setDirty(false);
            editing->historyDidChange();
            return true;
        case CommentEdit::NotMacRoman:
            target->showError({ kCocoaErrorDomain, kFileWriteUnknownError,
                EditingController::tr("The comment cannot be stored").toStdString(),
                EditingController::tr(
                    "An archive holds comments in the Apple character set (Mac OS "
                    "Roman), which lacks some of its characters.")
                    .toStdString(),
                {}, { "OK" } });
            return false;
        case CommentEdit::Failed:
            // Leaves the switch for the general failure message below it.
            break;
        }
        target->showError({ kCocoaErrorDomain, kFileWriteUnknownError,
            EditingController::tr("The comment could not be written").toStdString(),
            EditingController::tr("The file in the work folder could not be changed.")
                .toStdString(),
            {}, { "OK" } });
        return false;
    });
} };

} // namespace

} // namespace quillane::app
