// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace quillane::app {

class NUWindowController;

// Where the file dialogs of an archive window (Extract…, Add Files…, Add Folder…, Add Disk
// Image…) and New… start: in the folder last used from that window, else in the archive's
// own folder, else in the folder last used anywhere, else the home folder.
class DialogFolders {
public:
    DialogFolders() = delete;

    // window may be null (New… with no archive window in front).
    static QString startFolder(const NUWindowController *window);
    // After a dialog was confirmed: path is the chosen file or folder (a file stands for its
    // folder).
    static void remember(NUWindowController *window, const QString &path);
    // The folder last used anywhere; empty before any dialog was confirmed.
    static QString lastFolder();
    static void forget(); // tests
};

} // namespace quillane::app
