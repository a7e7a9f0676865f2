// SPDX-License-Identifier: Apache-2.0
#include "app/AppMenus.h"

#include "app/AppDelegate.h"
#include "app/RecentDocuments.h"
#include "app/window/NUWindowController.h"
#include "document/Log.h"

#include "QuillaneVersion.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace quillane::app {

namespace {
// Builds the menu bar of a window, with or without an archive, and lets other code add items at
// fixed places. Extensions enter the registry through MenuExtension objects; install then builds
// the menus one after another, and extend calls the registered functions at the point where their
// items belong. A null controller means a window without an archive, and the items that need one
// are then disabled or left out. The registry is a local static, so it exists from its first use,
// even when a MenuExtension is constructed during static initialisation. Application commands go
// to the AppDelegate instance, which is looked up when an item is triggered.
std::vector<MenuExtensionFn> &registry()
{
    static std::vector<MenuExtensionFn> extensions;
    return extensions;
}

// Calls every extension for every place, in the order of registration, so each function has to
// test place itself. It must also allow for a null controller, which is passed on as it is.
void extend(MenuPlace place, QMenu *menu, NUWindowController *controller)
{
    for (const auto &fn : registry())
        fn(place, menu, controller);
}

AppDelegate *delegate()
{
    return AppDelegate::instance();
}
} // namespace

// Affects only menus built afterwards, because menus already installed are not revisited.
MenuExtension::MenuExtension(MenuExtensionFn fn)
{
    registry().push_back(std::move(fn));
}

const std::vector<MenuExtensionFn> &AppMenus::extensions()
{
    return registry();
}

// Rebuilds the whole menu from the stored list. clear() deletes the actions the menu owns, and
// their connections go with them, so repeated calls do not pile up entries.
void AppMenus::fillOpenRecent(QMenu *menu)
{
    menu->clear();
    const QStringList paths = RecentDocuments::paths();
    for (const QString &path : paths) {
        QAction *item = menu->addAction(QFileInfo(path).fileName());
        item->setToolTip(path);
        item->setData(path);
        // The path is captured by value because the list it comes from ends with this function.
        QObject::connect(item, &QAction::triggered, menu, [path] {
            if (delegate())
                delegate()->openFiles({ path });
        });
    }
    if (!paths.isEmpty())
        menu->addSeparator();
    QAction *clear = menu->addAction(tr("Clear Menu"));
    // With no recent paths the menu holds just this item, greyed out, and no separator.
    clear->setEnabled(!paths.isEmpty());
    QObject::connect(clear, &QAction::triggered, menu, [] { RecentDocuments::clear(); });
}

// The bar is emptied first, so installing again does not show the menus twice. The order of the
// calls is the order of the menus on the bar.
void AppMenus::install(QMainWindow *window, NUWindowController *controller)
{
    QMenuBar *bar = window->menuBar();
    bar->clear();
    addFileMenu(bar, window, controller);
    addEditMenu(bar, controller);
    if (controller)
        addArchiveMenu(bar, controller);
    addHelpMenu(bar, window, controller);
}

void AppMenus::addFileMenu(QMenuBar *bar, QMainWindow *window, NUWindowController *controller)
{
    QMenu *file = bar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    // The window is the context object of these connections, so they end when it is destroyed. The
    // calls use delegate() without a test and therefore need the AppDelegate to be alive.
    QAction *newItem = file->addAction(tr("&New…"), window, [] { delegate()->newDocument(); });
    newItem->setShortcut(QKeySequence::New);
    QAction *openItem = file->addAction(tr("&Open…"), window, [] { delegate()->openDocument(); });
    openItem->setShortcut(QKeySequence::Open);
    QMenu *recent = file->addMenu(tr("Open &Recent"));
    recent->setObjectName(QStringLiteral("openRecentMenu"));
    // Refilled each time it opens, so that archives opened since then, also from other windows,
    // appear. The direct call below gives it entries before it is first shown.
    QObject::connect(recent, &QMenu::aboutToShow, recent, [recent] { fillOpenRecent(recent); });
    fillOpenRecent(recent);
    file->addSeparator();

    // Goes through the window's own close, so its close handling runs just as for the title bar
    // button.
    QAction *closeItem = file->addAction(tr("&Close"), window, [window] { window->close(); });
    closeItem->setShortcut(QKeySequence::Close);
    closeItem->setObjectName(QStringLiteral("closeItem"));
    QAction *saveItem = file->addAction(tr("&Save"));
    saveItem->setShortcut(QKeySequence::Save);
    saveItem->setObjectName(QStringLiteral("saveItem"));
    // Without a controller the item is left unconnected, and the enabling below keeps it grey.
    if (controller)
        QObject::connect(saveItem, &QAction::triggered, controller,
            [controller] { controller->saveDocument(); });
    // A read-only archive is never written.
    saveItem->setEnabled(controller && !controller->isReadOnly());
    QAction *revertItem = file->addAction(tr("Re&vert to Saved"));
    revertItem->setObjectName(QStringLiteral("revertItem"));
    if (controller) {
        QObject::connect(revertItem, &QAction::triggered, controller,
            [controller] { controller->askRevertToSaved(); });
        // Whether there is anything to revert changes as the archive is edited, so it is asked
        // each time the File menu opens. Save, in contrast, is enabled or disabled once, when the
        // menu is built.
        QObject::connect(file, &QMenu::aboutToShow, revertItem,
            [controller, revertItem] { revertItem->setEnabled(controller->canRevertToSaved()); });
    } else {
        revertItem->setEnabled(false);
    }
    extend(MenuPlace::FileDocument, file, controller);
    file->addSeparator();

    QAction *prefs
        = file->addAction(tr("&Preferences…"), window, [] { delegate()->openPreferencesWindow(); });
    // The platform's key when it names one; most Linux desktops name none, and Ctrl+, is
    // what GNOME and KDE programs use.
    prefs->setShortcut(QKeySequence::keyBindings(QKeySequence::Preferences).isEmpty()
            ? QKeySequence(Qt::CTRL | Qt::Key_Comma)
            : QKeySequence(QKeySequence::Preferences));
    prefs->setObjectName(QStringLiteral("preferencesItem"));
    // On macOS the role moves the item to the application menu; Quit and About carry roles for the
    // same reason.
    prefs->setMenuRole(QAction::PreferencesRole);
    // Enabled only while the preferences window exists.
    QObject::connect(file, &QMenu::aboutToShow, prefs,
        [prefs] { prefs->setEnabled(delegate() && delegate()->preferencesController()); });
    file->addSeparator();
    extend(MenuPlace::FileApplication, file, controller);
    QAction *quitItem = file->addAction(tr("&Quit"), window, [] { delegate()->quit(); });
    quitItem->setShortcut(QKeySequence::Quit);
    quitItem->setMenuRole(QAction::QuitRole);
}

void AppMenus::addEditMenu(QMenuBar *bar, NUWindowController *controller)
{
    // The one place the Edit menu is made; its items come through MenuPlace::Edit. A window
    // without an archive has one too, for the application's own edits (Clean).
    QMenu *edit = bar->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    // Comes before the fixed items, so what extensions add stands above the separator and Select
    // All.
    extend(MenuPlace::Edit, edit, controller);
    // Both items act on the archive list, so they exist only in a window that has one.
    if (controller) {
        edit->addSeparator();
        QAction *selectAll = edit->addAction(
            tr("Select &All"), controller, [controller] { controller->selectAllEntries(); });
        selectAll->setShortcut(QKeySequence::SelectAll);
        selectAll->setObjectName(QStringLiteral("selectAllItem"));
        QAction *find = edit->addAction(
            tr("&Find"), controller, [controller] { controller->focusSearchField(); });
        find->setShortcut(QKeySequence::Find);
        find->setObjectName(QStringLiteral("findItem"));
    }
}

// Needs a controller that is not null, which install makes sure of before calling.
void AppMenus::addArchiveMenu(QMenuBar *bar, NUWindowController *controller)
{
    QMenu *archive = bar->addMenu(tr("&Archive"));
    archive->setObjectName(QStringLiteral("archiveMenu"));
    // The toolbar's actions, so that menu and toolbar are enabled together.
    using Action = NUWindowController::WindowAction;
    QAction *addFiles = controller->windowAction(Action::AddFiles);
    // Set on the shared action itself, so the shortcut belongs to the toolbar's button as well as
    // to the menu item.
    addFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    archive->addAction(addFiles);
    archive->addAction(controller->windowAction(Action::AddFolder));
    archive->addSeparator();
    QAction *preview = archive->addAction(
        tr("&Preview"), controller, [controller] { controller->previewSelection(); });
    preview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    preview->setObjectName(QStringLiteral("previewItem"));
    QAction *info = archive->addAction(
        tr("More &Info"), controller, [controller] { controller->moreInfoForSelection(); });
    info->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    info->setObjectName(QStringLiteral("moreInfoItem"));
    // Takes the same route as a double click on an entry, so a change to handleDoubleClick also
    // changes this item.
    QAction *exportItem = archive->addAction(
        tr("&Export Text File…"), controller, [controller] { controller->handleDoubleClick(); });
    exportItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    exportItem->setObjectName(QStringLiteral("exportItem"));
    extend(MenuPlace::Archive, archive, controller);
}

void AppMenus::addHelpMenu(QMenuBar *bar, QMainWindow *window, NUWindowController *controller)
{
    QMenu *help = bar->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    QAction *helpItem
        = help->addAction(tr("Quillane &Help"), window, [] { delegate()->openHelpWindow(); });
    helpItem->setShortcut(QKeySequence::HelpContents);
    help->addSeparator();
    QAction *showLog = help->addAction(tr("Show &Log"), window, [] { delegate()->showLogs(); });
    QAction *clearLog = help->addAction(tr("&Clear Log"), window, [] { delegate()->removeLogs(); });
    // Both act only while the log goes to its file.
    QObject::connect(help, &QMenu::aboutToShow, help, [showLog, clearLog] {
        // Asked each time the menu opens, because the log can be opened or closed after the menu
        // was built.
        const bool open = document::Log::isOpen();
        showLog->setEnabled(open);
        clearLog->setEnabled(open);
    });
    // Extension items land between the log commands and About, which stays last.
    extend(MenuPlace::Help, help, controller);
    help->addSeparator();
    QAction *about
        = help->addAction(tr("&About Quillane"), window, [window] { showAbout(window); });
    about->setObjectName(QStringLiteral("aboutItem"));
    about->setMenuRole(QAction::AboutRole);
}

// The heading's %1 is filled with QUILLANE_VERSION, which must be a string literal for
// QStringLiteral to accept it. The tags are part of the translated text, and the message box shows
// them as rich text.
QString AppMenus::aboutText()
{
    return tr("<h3>Quillane %1</h3>"
              "<p>An archive manager for Apple II ShrinkIt (NuFX) archives.</p>"
              "<p>Licensed under the Apache License, Version 2.0.</p>"
              "<p>Reads and writes archives with NufxLib.</p>")
        .arg(QStringLiteral(QUILLANE_VERSION));
}

void AppMenus::showAbout(QWidget *parent)
{
    QMessageBox::about(parent, tr("About Quillane"), aboutText());
}

} // namespace quillane::app
