// SPDX-License-Identifier: Apache-2.0
#include "app/window/WindowTexts.h"

#include "core/tree/NUTreeRecord.h"

#include <QCoreApplication>
#include <QDir>

namespace quillane::app::window_texts {

// Builds each text from its arguments, the installed translation and, for folders, the user's home
// path; nothing is kept between calls. Archive sizes arrive already in KiB, while selection sizes
// arrive in bytes and are converted here. The title takes its folder as given, so shortening it is
// a separate call.
QString archiveSummary(std::uint64_t files, std::uint64_t kib)
{
    if (files == 1)
        return QCoreApplication::translate("WindowTexts", "1 file, %1 KiB").arg(kib);
    return QCoreApplication::translate("WindowTexts", "%1 files, %2 KiB")
        .arg(QString::number(files), QString::number(kib));
}

std::uint64_t kibRoundedUp(std::uint64_t bytes)
{
    // Dividing before rounding cannot overflow, as adding 1023 first could. 1024 bytes give 1,
    // 1025 give 1 + 1 = 2, and 0 stays 0.
    return bytes / 1024 + (bytes % 1024 ? 1 : 0);
}

QString selectionSummary(std::uint64_t count, std::uint64_t bytes)
{
    if (count == 0)
        return {};
    // %n: languages whose words follow the count ("1 sélectionné", "2 sélectionnés").
    const int n = static_cast<int>(count);
    // translate fills in %n itself, which leaves %1 for the size.
    return QCoreApplication::translate("WindowTexts", "%n selected, %1 KiB", nullptr, n)
        .arg(QString::number(kibRoundedUp(bytes)));
}

QString searchSummary(std::uint64_t shown, std::uint64_t total)
{
    const int n = static_cast<int>(shown);
    return QCoreApplication::translate("WindowTexts", "%n of %1 shown", nullptr, n)
        .arg(QString::number(total));
}

QString noPreview(std::uint32_t fileType)
{
    return QCoreApplication::translate("WindowTexts", "No preview for %1 files")
        .arg(QString::fromStdString(core::NUTreeRecord::stringForFileType(fileType)));
}

QString shortFolder(const QString &absoluteFolder)
{
    const QString home = QDir::homePath();
    if (absoluteFolder == home)
        return QStringLiteral("~");
    // The slash keeps a sibling folder out: with home /home/ann, /home/ann/disks becomes ~/disks
    // but /home/anna stays whole.
    if (absoluteFolder.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + absoluteFolder.mid(home.size());
    return absoluteFolder;
}

QString windowTitle(const QString &name, const QString &folder, bool readOnly)
{
    QString title = name;
    if (!folder.isEmpty())
        title += QStringLiteral(" (%1)").arg(folder);
    if (readOnly)
        title += QLatin1Char(' ') + QCoreApplication::translate("WindowTexts", "(read-only)");
    return QCoreApplication::translate("WindowTexts", "%1[*] — Quillane").arg(title);
}

} // namespace quillane::app::window_texts
