// SPDX-License-Identifier: Apache-2.0
#include "app/AppDelegate.h"

#include "app/DocumentController.h"
#include "app/ErrorAlert.h"
#include "app/LaunchWindow.h"
#include "app/RecentDocuments.h"
#include "app/prefs/PreferencesWindowController.h"
#include "app/window/DialogFolders.h"
#include "app/window/NUWindowController.h"
#include "core/convert/TypesConvert.h"
#include "core/filetypes/AppleFileType.h"
#include "core/item/NuFXAttributeBlock.h"
#include "core/resources/Resources.h"
#include "core/tree/KeptProdosTypes.h"
#include "document/ArchiveNames.h"
#include "document/Log.h"
#include "document/PackrillDocument.h"
#include "document/Settings.h"
#include "document/WorkArea.h"
#include "platform/FileAttributes.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>
#include <QVersionNumber>

#include <ctime>

namespace quillane::app {

namespace {
// Carries the program from start-up to exit and keeps the launch window and the archive windows in
// step. The commands hand archives to the DocumentController, whose windowsChanged signal comes
// back to documentWindowsChanged; there it is decided whether to show the launch window, hide it
// or end the program. quitting_ is the state shared by that decision: quit sets it, and a failed
// save clears it. gDelegate gives other code access to the one instance between its construction
// and destruction.
AppDelegate *gDelegate = nullptr;

// The file dialogs' filter, in the user's language (so made when asked for, not at start-up).
QString archiveFilter()
{
    // The patterns go in through %1, which keeps them out of the text to be translated.
    return QCoreApplication::translate("AppDelegate", "NuFX archives (%1);;All files (*)")
        .arg(QStringLiteral(
            "*.shk *.SHK *.sdk *.SDK *.bxy *.BXY *.sea *.SEA *.bse *.BSE *.nxa *.NXA"));
}
} // namespace

AppDelegate::AppDelegate()
    : documents_(std::make_unique<DocumentController>())
{
    gDelegate = this;
    connect(documents_.get(), &DocumentController::windowsChanged, this,
        &AppDelegate::documentWindowsChanged);
    // A window whose archive could not be saved stays open, and so does the program.
    connect(documents_.get(), &DocumentController::saveFailed, this, [this] { quitting_ = false; });
}

AppDelegate::~AppDelegate()
{
    // The launch window is made with a plain new in showLaunchWindow, so it is deleted here. The
    // QPointer gives null if the window was never made or is already gone, and deleting null does
    // nothing.
    delete launchWindow_.data();
    if (gDelegate == this)
        gDelegate = nullptr;
}

AppDelegate *AppDelegate::instance()
{
    return gDelegate;
}

LaunchWindow *AppDelegate::launchWindow() const
{
    return launchWindow_.data();
}

// Compares number by number, not as text, so 6.10 counts as later than 6.4. "6.4.2" passes and
// "6.3.9" does not; text without a leading number gives a null version, which compares as older.
bool AppDelegate::qtVersionIsSupported(const char *runningVersion)
{
    const QVersionNumber running = QVersionNumber::fromString(QString::fromLatin1(runningVersion));
    return running >= QVersionNumber(kRequiredQtMajor, kRequiredQtMinor);
}

bool AppDelegate::init()
{
    if (!qtVersionIsSupported(qVersion())) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Quillane"),
            tr("Sorry, this program requires Qt %1.%2 or later")
                .arg(kRequiredQtMajor)
                .arg(kRequiredQtMinor),
            QMessageBox::Ok);
        box.setInformativeText(
            tr("You are running %1").arg(QStringLiteral("Qt %1").arg(qVersion())));
        box.exec();
        return false;
    }
    // Made only after the version check has passed; until then preferencesController() returns
    // null, and callers have to allow for that.
    preferencesController_ = std::make_unique<PreferencesWindowController>();
    return true;
}

void AppDelegate::applicationWillFinishLaunching()
{
    // The settings take their defaults from "defaultPrefs" whenever a key is unset, so there
    // is nothing to register; the default block gets the launch time.
    core::fillDefaultExtendedAttributes(static_cast<core::UnixTime>(std::time(nullptr)));
}

void AppDelegate::applicationDidFinishLaunching()
{
    Error alert;
    // A failure that comes without a description is passed over silently; only one with a text is
    // shown.
    if (!document::Log::openLogFile(&alert) && !alert.description.empty())
        ErrorAlert::show(nullptr, alert);
    // appleFTypes() returns null before this point.
    appleFTypes_ = std::make_unique<core::AppleFileType>(core::AppleFileType::fromResource());
    // Mirrors and drag-out folders of earlier runs that ended without removing them (a quit
    // while a mirror of 100,000 files was still being removed leaves the rest), removed in
    // the background so that they do not hold up the start.
    document::WorkArea::removeAbandonedWorkDirectoriesInBackground();
    // Emitted last, so that receivers find the log and the file type descriptions already set up.
    Q_EMIT launchFinished();
}

void AppDelegate::applicationWillTerminate()
{
    document::Log::closeLogFile();
}

void AppDelegate::newDocument()
{
    const document::Settings settings;
    // Beside the archive in front, else where the last dialog went, else in Documents.
    auto *front = qobject_cast<NUWindowController *>(QApplication::activeWindow());
    // front is null when the active window is not an archive window. Without such a window and
    // without a remembered folder, the Documents location is used.
    QString folder = front || !DialogFolders::lastFolder().isEmpty()
        ? DialogFolders::startFolder(front)
        : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A location that is unknown or no longer a folder is replaced by the home folder, so the
    // suggested name always starts from some path.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const auto suggested = document::makeArchivePathName(folder.toStdString(), settings);

    QFileDialog panel(nullptr, tr("New Archive"));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setOption(QFileDialog::DontConfirmOverwrite); // the "autoOverWrite" rule decides
    panel.setLabelText(QFileDialog::Accept, tr("Create"));
    panel.setNameFilter(archiveFilter());
    panel.setDirectory(folder);
    panel.selectFile(QString::fromStdString(suggested.filename().string()));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return;
    // Remembered before the path is judged, so the next dialog starts here even when the rules
    // refuse this choice.
    DialogFolders::remember(front, panel.selectedFiles().first());

    Error error;
    if (!newDocumentAtPath(panel.selectedFiles().first().toStdString(), &error))
        ErrorAlert::show(nullptr, error);
}

bool AppDelegate::newDocumentAtPath(const std::filesystem::path &chosenPath, Error *error)
{
    const document::Settings settings;
    const auto target = document::newDocumentTarget(chosenPath, settings.autoOverWrite(), error);
    if (!target)
        return false;
    // The document gets its target before the controller takes it over, because the pointer is
    // moved away in the next step.
    auto document = std::make_unique<document::PackrillDocument>();
    document->setOriginalURL(*target);
    documents_->addDocument(std::move(document));
    return true;
}

void AppDelegate::openDocument()
{
    QString folder;
    const QStringList recent = RecentDocuments::paths();
    // With no recent archive the folder stays empty and the dialog chooses where to start.
    if (!recent.isEmpty())
        folder = QFileInfo(recent.first()).absolutePath();
    const QStringList files
        = QFileDialog::getOpenFileNames(nullptr, tr("Open Archive"), folder, archiveFilter());
    // A cancelled dialog gives an empty list, which openFiles treats as a request to show the
    // launch window if nothing else is open.
    openFiles(files);
}

void AppDelegate::openFiles(const QStringList &files)
{
    for (const QString &file : files)
        documents_->openDocument(file);
    // Checks isBusy as well as the windows, because work can be under way while no window is open.
    if (files.isEmpty() && documents_->windows().isEmpty() && !documents_->isBusy())
        showLaunchWindow();
}

void AppDelegate::showLogs()
{
    if (const auto path = document::Log::showLogs())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path->string())));
}

void AppDelegate::removeLogs()
{
    document::Log::removeLogs();
}

void AppDelegate::openPreferencesWindow()
{
    if (preferencesController_)
        preferencesController_->openWindow();
}

std::optional<std::filesystem::path> AppDelegate::writeHelpDocument()
{
    const auto bytes = resources::find("Documentation");
    if (!bytes)
        return std::nullopt;
    const auto folder = document::WorkArea::applicationWorkDirectory();
    std::error_code ec;
    // The error code is not examined: if the folder could not be made, opening the file below
    // fails and the result is nullopt.
    std::filesystem::create_directories(folder, ec);
    const auto path = folder / "Documentation.html";
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::nullopt;
    file.write(reinterpret_cast<const char *>(bytes->data()), static_cast<qint64>(bytes->size()));
    // QFile buffers its writes, so an error such as a full disk may appear only when flushing.
    if (!file.flush())
        return std::nullopt;
    return path;
}

void AppDelegate::openHelpWindow()
{
    if (const auto path = writeHelpDocument())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path->string())));
}

void AppDelegate::quit()
{
    // Set before anything closes, since documentWindowsChanged reads it to tell quitting from an
    // ordinary close of the last window.
    quitting_ = true;
    if (launchWindow_)
        launchWindow_->hide();
    // With nothing open and nothing running, there is no window whose closing could lead to
    // documentWindowsChanged, so the program ends right here.
    if (documents_->windows().isEmpty() && !documents_->isBusy()) {
        QApplication::quit();
        return;
    }
    documents_->closeAll(); // the rest follows from documentWindowsChanged
}

// Runs on every windowsChanged signal. With windows open it hides the launch window, or goes on
// closing when quitting; with none open it waits while the controller is busy, then quits or shows
// the launch window.
void AppDelegate::documentWindowsChanged()
{
    // closeAll is queued, so it runs from the event loop after the signal that led here has been
    // handled, not in the middle of the controller's own change.
    if (quitting_ && !documents_->windows().isEmpty()) {
        // An archive that finished opening while quitting closes too.
        QMetaObject::invokeMethod(
            documents_.get(), &DocumentController::closeAll, Qt::QueuedConnection);
        return;
    }
    if (!documents_->windows().isEmpty()) {
        if (launchWindow_)
            launchWindow_->hide();
        return;
    }
    // No window is left but work is still running, so it is too early both to quit and to show the
    // launch window.
    if (documents_->isBusy())
        return;
    if (quitting_) {
        QApplication::quit();
        return;
    }
    showLaunchWindow();
}

void AppDelegate::showLaunchWindow()
{
    // No archive open: the launch window keeps the program within reach.
    if (!launchWindow_)
        launchWindow_ = new LaunchWindow;
    // Showing alone does not bring forward a window that is already visible behind others, hence
    // the raise and the activation.
    launchWindow_->show();
    launchWindow_->raise();
    launchWindow_->activateWindow();
}

} // namespace quillane::app
