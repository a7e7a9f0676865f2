// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>

class QWidget;

namespace quillane::core {
class AppleFileType;
}

namespace quillane::app {

class DocumentController;
class LaunchWindow;
class PreferencesWindowController;

// The application's single delegate: start-up in its fixed order (Qt version check and the
// preferences window; then the settings' defaults and the default NuFX attribute block; then
// the log file and the file type descriptions), the process-wide objects, and the
// application-level commands of the menus.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr int kRequiredQtMajor = 6;
    static constexpr int kRequiredQtMinor = 4;

    AppDelegate();
    ~AppDelegate() override;

    static AppDelegate *instance();

    // Construction's check; false (after the alert) when the running Qt is too old.
    bool init();
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    PreferencesWindowController *preferencesController() const
    {
        return preferencesController_.get();
    }
    const core::AppleFileType *appleFTypes() const { return appleFTypes_.get(); }
    DocumentController *documents() const { return documents_.get(); }
    LaunchWindow *launchWindow() const;

    // Whether the running Qt is recent enough, and the alert's texts when it is not.
    static bool qtVersionIsSupported(const char *runningVersion);

    // Menu commands.
    void newDocument();
    void openDocument();
    void openFiles(const QStringList &files);
    void showLogs();
    void removeLogs();
    void openPreferencesWindow();
    void openHelpWindow();
    void quit();
    // The window shown while no archive is open.
    void showLaunchWindow();

    // New without the save panel: the rules for a chosen path, then an empty archive window
    // bound to the target. Nothing is written until the first save. false with the alert's
    // error when the rules refuse.
    bool newDocumentAtPath(const std::filesystem::path &chosenPath, Error *error);

    // The help document written out where the desktop's viewer can read it.
    static std::optional<std::filesystem::path> writeHelpDocument();

    bool isQuitting() const { return quitting_; }

Q_SIGNALS:
    void launchFinished();

private:
    void documentWindowsChanged();

    std::unique_ptr<PreferencesWindowController> preferencesController_;
    std::unique_ptr<core::AppleFileType> appleFTypes_;
    std::unique_ptr<DocumentController> documents_;
    QPointer<LaunchWindow> launchWindow_;
    bool quitting_ = false;
};

} // namespace quillane::app
