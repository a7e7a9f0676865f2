// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace quillane::app {

class NUWindowController;

// quillane --screenshot OUT.png ARCHIVE: once the archive's window is up, opens its first
// folder, selects the folder's first file, saves a picture of the window and quits as the
// Quit command does (the windows close, their mirrors go). Used by scripts/screenshot under
// Xvfb to check what a user would see.
class ScreenshotMode : public QObject {
    Q_OBJECT
public:
    // quit ends the program as Quit does; the exit status is then status().
    ScreenshotMode(
        const QString &outputPath, std::function<void()> quit, QObject *parent = nullptr);
    int status() const { return status_; }

    void windowOpened(NUWindowController *window);
    void openFailed(const QString &path, const QString &message);

    // Expands the first folder at the top level (and its first subfolder), selects a file.
    static void prepare(NUWindowController &window);

private:
    void capture(NUWindowController *window);

    QString outputPath_;
    std::function<void()> quit_;
    int status_ = 1;
};

} // namespace quillane::app
