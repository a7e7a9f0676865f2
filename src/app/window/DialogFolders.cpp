// SPDX-License-Identifier: Apache-2.0
#include "app/window/DialogFolders.h"

#include "app/window/NUWindowController.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

namespace quillane::app {

namespace {
// Chooses the folder a file dialog opens in and records the one last used, in two places: a
// dynamic property that lives as long as its window, and a static string shared by all windows.
// remember() writes both, and startFolder() passes over a candidate that is empty or is no longer
// a folder. forget() clears only the shared string, so windows keep their own.
constexpr const char *kLastFolderProperty = "quillaneLastDialogFolder";

QString &globalLastFolder()
{
    static QString folder;
    return folder;
}

QString existingFolder(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}
} // namespace

QString DialogFolders::startFolder(const NUWindowController *window)
{
    if (window) {
        if (QString used = existingFolder(window->property(kLastFolderProperty).toString());
            !used.isEmpty())
            return used;
        const auto archive = window->archivePath();
        if (!archive.empty()) {
            if (QString own = existingFolder(
                    QFileInfo(QString::fromStdString(archive.string())).absolutePath());
                !own.isEmpty())
                return own;
        }
    }
    if (QString last = existingFolder(globalLastFolder()); !last.isEmpty())
        return last;
    return QDir::homePath();
}

void DialogFolders::remember(NUWindowController *window, const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // A file not yet written is no folder either, so "/a/new.ext" is remembered as "/a".
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    globalLastFolder() = folder;
    if (window)
        window->setProperty(kLastFolderProperty, folder);
}

QString DialogFolders::lastFolder()
{
    return globalLastFolder();
}

void DialogFolders::forget()
{
    globalLastFolder().clear();
}

} // namespace quillane::app
