// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QStringList>

#include <functional>

class QWidget;

namespace quillane::core {
class NUTreeObject;
}

namespace quillane::app {

class NUWindowController;

// Archive > Add Files… and Add Folder… (and the toolbar's Add Files…): a file dialog for users
// who do not drag. What the user picks takes the route of a drop from the file manager, onto
// the selected folder (or the folder of the selected file), else the top level.
class AddCommands {
public:
    AddCommands() = delete;

    static void addFiles(NUWindowController &window);
    static void addFolder(NUWindowController &window);
    // Adds paths as a drop onto target would; false when nothing was added.
    static bool addPaths(NUWindowController &window, const QStringList &paths);
    // Where added items go; null for the top level.
    static core::NUTreeObject *addTarget(const NUWindowController &window);

    // Tests answer the dialogs here: the chosen paths, empty for Cancel.
    using Chooser = std::function<QStringList(QWidget *parent, const QString &startFolder)>;
    static void setFilesChooser(Chooser chooser);
    static void setFolderChooser(Chooser chooser);
};

} // namespace quillane::app
