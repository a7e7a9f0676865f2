// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <filesystem>
#include <functional>

class QWidget;

namespace quillane::app {

class MoreFileInfoWindowController;
class NUWindowController;

// The commands on one entry of an archive window that need no editing: export of a text file
// (double-click), preview, more info. The context menu of the editing code calls the same.
class EntryCommands {
public:
    EntryCommands() = delete;

    // Exports a text file's data fork (bit 7 cleared for type $04) to a place the user picks,
    // then opens it with the desktop's text editor. Anything else is only logged.
    // false when the entry is not a text file (nothing happens then but a log line).
    static bool exportTextFile(NUWindowController &window, const QString &pathName);
    // Opens a preview of the entry unless one of the same file name is open or the file has
    // no preview (the status bar then says "No preview for S16 files"). true when a window
    // was opened.
    static bool previewDocument(NUWindowController &window, const QString &pathName);
    // Runs the more-info window of the entry modally.
    static void moreFileInfo(NUWindowController &window, const QString &pathName);

    // Tests run the More Info window here instead of modally.
    using MoreInfoRunner = std::function<void(MoreFileInfoWindowController &info)>;
    static void setMoreInfoRunner(MoreInfoRunner runner);

    // Where the save panel and the desktop come in; tests replace them.
    using SaveLocationFn = std::function<QString(QWidget *parent, const QString &suggestedPath)>;
    using OpenFileFn = std::function<void(const QString &path)>;
    static void setSaveLocationProvider(SaveLocationFn fn);
    static void setFileOpener(OpenFileFn fn);
    static bool writeExport(const std::filesystem::path &source, const QString &target);
};

} // namespace quillane::app
