// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QCoreApplication>

#include <functional>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QString;
class QWidget;

namespace quillane::app {

class NUWindowController;

// Builds the menu bar of every top-level window (Linux has no shared menu bar): File, the
// archive window's Archive menu, Help. Other parts of the program add items at fixed places
// through an extension, without editing this file:
//
//   static const quillane::app::MenuExtension cleanItem{[](auto place, QMenu *menu, auto *) {
//       if (place == quillane::app::MenuPlace::FileApplication) menu->addAction(...);
//   }};
enum class MenuPlace {
    FileDocument, // File menu, after Save (commands on the window's archive)
    FileApplication, // File menu, before Quit (application commands such as Clean)
    Edit, // the Edit menu (Undo, Redo, then an archive window's selection commands)
    Archive, // the Archive menu of an archive window (commands on the selection)
    Help, // end of the Help menu
};

// controller is the archive window's controller, or null for a window without an archive.
using MenuExtensionFn = std::function<void(MenuPlace, QMenu *, NUWindowController *)>;

struct MenuExtension {
    explicit MenuExtension(MenuExtensionFn fn);
};

class AppMenus {
    Q_DECLARE_TR_FUNCTIONS(AppMenus)

public:
    // Fills window's menu bar; controller may be null.
    static void install(QMainWindow *window, NUWindowController *controller);
    static const std::vector<MenuExtensionFn> &extensions();
    // Help > About Quillane: the version and the licence.
    static QString aboutText();
    static void showAbout(QWidget *parent);

private:
    static void fillOpenRecent(QMenu *menu);
    // The menus install() makes, in their order; the Archive menu only for an archive window.
    static void addFileMenu(QMenuBar *bar, QMainWindow *window, NUWindowController *controller);
    static void addEditMenu(QMenuBar *bar, NUWindowController *controller);
    static void addArchiveMenu(QMenuBar *bar, NUWindowController *controller);
    static void addHelpMenu(QMenuBar *bar, QMainWindow *window, NUWindowController *controller);
};

} // namespace quillane::app
