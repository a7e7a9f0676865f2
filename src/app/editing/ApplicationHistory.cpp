// SPDX-License-Identifier: Apache-2.0
#include "app/editing/ApplicationHistory.h"

#include <QCoreApplication>

namespace quillane::app {

// Keeps one undo history for the whole process and tells listeners when it moves. A step handed to
// push() goes into history_, and undo() and redo() run it from there; each successful hand-over is
// followed by changed(), which the menu items use to refresh themselves.
ApplicationHistory::ApplicationHistory()
    // No mirror: these steps hold what they need themselves.
    : history_(std::filesystem::path())
{
}

ApplicationHistory &ApplicationHistory::instance()
{
    // Made on first use and not deleted; clear() on aboutToQuit drops the steps while the
    // application object still exists.
    static ApplicationHistory *history = [] {
        auto *made = new ApplicationHistory;
        if (QCoreApplication::instance())
            QObject::connect(
                qApp, &QCoreApplication::aboutToQuit, made, &ApplicationHistory::clear);
        return made;
    }();
    return *history;
}

void ApplicationHistory::push(std::unique_ptr<document::edit::EditStep> step)
{
    if (!step)
        return;
    history_.push(std::move(step));
    Q_EMIT changed();
}

bool ApplicationHistory::undo()
{
    if (!history_.canUndo())
        return false;
    const bool done = history_.undo();
    // Sent even when done is false, since a partly undone step can still alter what the menus
    // offer.
    Q_EMIT changed();
    return done;
}

bool ApplicationHistory::redo()
{
    if (!history_.canRedo())
        return false;
    const bool done = history_.redo();
    Q_EMIT changed();
    return done;
}

Error ApplicationHistory::incompleteError(bool undoing)
{
    return { kCocoaErrorDomain, kFileWriteUnknownError,
        undoing ? "The edit could not be undone completely."
                : "The edit could not be redone completely.",
        "Some files were changed or removed since; the log names them.", {}, { "OK" } };
}

void ApplicationHistory::clear()
{
    history_.clear();
    Q_EMIT changed();
}

} // namespace quillane::app
