// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "document/edit/EditHistory.h"

#include <QObject>

#include <memory>

namespace quillane::app {

// The history of the edits that belong to no archive (Clean works on folders outside every
// archive): one for the process, dropped when it quits. Every window's Edit > Undo and Redo
// offer its step whenever it is newer than the window's own (in a window without an archive,
// always), so Ctrl+Z takes back what the user did last.
class ApplicationHistory : public QObject {
    Q_OBJECT
public:
    static ApplicationHistory &instance();

    const document::edit::EditHistory &history() const { return history_; }
    void push(std::unique_ptr<document::edit::EditStep> step);
    // Undo and Redo of the newest step; false when it could not be done completely (the log
    // names the files), see incompleteError().
    bool undo();
    bool redo();
    void clear();

    static Error incompleteError(bool undoing);

Q_SIGNALS:
    void changed();

private:
    ApplicationHistory();
    document::edit::EditHistory history_;
};

} // namespace quillane::app
