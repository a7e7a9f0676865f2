// SPDX-License-Identifier: Apache-2.0
#include "app/window/EntryCommands.h"
#include "app/SavePanel.h"

#include "app/window/DamagedArchive.h"
#include "document/PackrillDocument.h"

#include "app/AppDelegate.h"
#include "app/info/MoreFileInfoWindowController.h"
#include "app/preview/PreviewWindowController.h"
#include "app/window/ArchiveTreeModel.h"
#include "app/window/NUWindowController.h"
#include "app/window/TextFiles.h"
#include "app/window/WindowTexts.h"
#include "core/tree/NUTreeObject.h"
#include "core/viewers/PreviewFileCheck.h"
#include "document/Log.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QUrl>

namespace quillane::app {

namespace {
// Carries out a window's commands on one entry, named by its path in the archive: text export,
// preview and More Info. Export and preview turn away folder paths, which end in "/", and work on
// the entry's mirror file. The save dialog, the opener and the More Info runner are static
// functions shared by all windows and can be replaced. The two results differ: previewDocument
// returns true only when it has added a new window, while exportTextFile also returns true when
// the user cancels or writing fails.
EntryCommands::SaveLocationFn &saveLocation()
{
    static EntryCommands::SaveLocationFn fn = [](QWidget *parent, const QString &suggested) {
        return askForSaveLocation(
            parent, QCoreApplication::translate("EntryCommands", "Export Text File"), suggested);
    };
    return fn;
}

EntryCommands::OpenFileFn &fileOpener()
{
    static EntryCommands::OpenFileFn fn
        = [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return fn;
}

EntryCommands::MoreInfoRunner &moreInfoRunner()
{
    // Empty until one is set; moreFileInfo then shows its dialog itself.
    static EntryCommands::MoreInfoRunner runner;
    return runner;
}

// Trailing slashes go first, or the last section would be empty: "A/B/" becomes "A/B" and gives
// "B". A name without a slash comes back whole.
QString lastComponent(const QString &pathName)
{
    QString path = pathName;
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.section(QLatin1Char('/'), -1);
}
} // namespace

void EntryCommands::setMoreInfoRunner(MoreInfoRunner runner)
{
    moreInfoRunner() = std::move(runner);
}

void EntryCommands::setSaveLocationProvider(SaveLocationFn fn)
{
    saveLocation() = std::move(fn);
}

void EntryCommands::setFileOpener(OpenFileFn fn)
{
    fileOpener() = std::move(fn);
}

bool EntryCommands::writeExport(const std::filesystem::path &source, const QString &target)
{
    // The source is converted before the target is opened, so a source that cannot be read leaves
    // an existing target as it was.
    const auto bytes = TextFiles::exportBytes(source);
    if (!bytes)
        return false;
    QSaveFile file(target); // written beside the target, then put in its place
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of write() need not be tested: QSaveFile remembers a failed write, and commit()
    // then returns false and leaves the target alone.
    file.write(*bytes);
    return file.commit();
}

bool EntryCommands::exportTextFile(NUWindowController &window, const QString &pathName)
{
    if (pathName.endsWith(QLatin1Char('/')))
        return false;
    const auto path = window.mirrorPath(pathName);
    if (!TextFiles::isTextFile(path)) {
        document::Log::line("Not a text document");
        return false;
    }
    // Tried before the dialog, so nobody is asked for a place for a file that gives no bytes.
    // writeExport converts it again afterwards.
    if (!TextFiles::exportBytes(path))
        return true;
    const QString suggested = QDir::home().filePath(lastComponent(pathName));
    const QString target = saveLocation()(&window, suggested);
    if (target.isEmpty())
        return true;
    if (!writeExport(path, target)) {
        document::Log::line(
            "Could not export " + pathName.toStdString() + " to " + target.toStdString());
        return true;
    }
    fileOpener()(target);
    return true;
}

bool EntryCommands::previewDocument(NUWindowController &window, const QString &pathName)
{
    if (pathName.isEmpty() || pathName.endsWith(QLatin1Char('/')))
        return false;
    // The name, not the path, identifies an open preview.
    if (PreviewWindowController *open = window.previewWindowTitled(lastComponent(pathName))) {
        open->raise();
        open->activateWindow();
        return false;
    }
    const auto path = window.mirrorPath(pathName);
    std::uint32_t fileType = 0, auxType = 0;
    // Also fills in both types, which the preview and the status message below need.
    if (!core::checkFileAtPath(path, fileType, auxType))
        return false;
    std::unique_ptr<PreviewWindowController> preview;
    if (TextFiles::isTextFile(path) || TextFiles::isBrowsable(path))
        preview = PreviewWindowController::create(path, fileType, auxType);
    // Null for a file that is neither text nor browsable, and also when create() returns nothing;
    // both end in the same message.
    if (!preview) {
        window.showStatusMessage(window_texts::noPreview(fileType));
        return false;
    }
    window.addPreviewWindow(std::move(preview));
    return true;
}

void EntryCommands::moreFileInfo(NUWindowController &window, const QString &pathName)
{
    // A damaged record's row has no mirror file: its More Info says what is wrong with it.
    if (const auto &damage = window.document()->damage()) {
        // Must come before the mirror path is used. Other entries of a damaged archive are not
        // found here and go on to the normal dialog.
        if (const auto *entry = damage->entryForPath(pathName.toStdString())) {
            DamagedArchive::showInfo(window, *entry);
            return;
        }
    }
    // Without an application delegate the dialog gets a null type table.
    const AppDelegate *delegate = AppDelegate::instance();
    MoreFileInfoWindowController info(
        window.mirrorPath(pathName), delegate ? delegate->appleFTypes() : nullptr, &window);
    const std::string path = pathName.toStdString();
    const auto &stored = window.document()->storedForks();
    if (const auto found = stored.find(path); found != stored.end())
        info.setStoredForks(found->second);
    // Files inside disk images, and read-only archives, show their comment without editing.
    const core::NUTreeObject *node
        = window.treeModel()->nodeForIndex(window.treeModel()->indexForPath(pathName));
    // A saver is set only when all of this holds; node is null-checked because the path may have
    // no row in the tree. The saver copies pathName but refers to the window, which must outlive
    // info.
    if (window.commentEditor() && !window.isBusy() && node && !node->isInsideDiskImage()
        && node->isMirrorFile())
        info.setCommentSaver([&window, pathName](const QString &text) {
            return window.commentEditor()(pathName, text);
        });
    // Comes last because displayModal() blocks: the forks and the saver have to be set by then.
    if (moreInfoRunner())
        moreInfoRunner()(info);
    else
        info.displayModal();
}

} // namespace quillane::app
