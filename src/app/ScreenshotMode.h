// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QString>

namespace quillane::app {

class NUWindowController;

// quillane --screenshot OUT.png ARCHIVE: once the archive's window is up, opens its first
// folder, selects the folder's first file, saves a picture of the window and quits. Used by
// scripts/screenshot under Xvfb to check what a user would see.
class ScreenshotMode : public QObject {
    Q_OBJECT
public:
    explicit ScreenshotMode(const QString &outputPath, QObject *parent = nullptr);

    void windowOpened(NUWindowController *window);
    void openFailed(const QString &path, const QString &message);

    // Expands the first folder at the top level (and its first subfolder), selects a file.
    static void prepare(NUWindowController &window);

private:
    void capture(NUWindowController *window);

    QString outputPath_;
};

} // namespace quillane::app
