// SPDX-License-Identifier: Apache-2.0
#include "app/window/DamagedArchive.h"

#include "app/Messages.h"
#include "app/SavePanel.h"

#include "app/window/NUWindowController.h"
#include "app/window/WindowExtension.h"
#include "document/Log.h"
#include "document/PackrillDocument.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace quillane::app {

namespace {

// Puts a warning bar into the window of a damaged archive, saves its intact records as a new
// archive, and describes or extracts single damaged entries. The bar's button and the info box ask
// for a place through two process-wide functions, where an empty answer means cancelled and ends
// the action without an error. Asking is kept apart from doing, so saveIntactRecords and
// extractDamaged can run with a path already known. The document does the reading and writing;
// when it fails, its Error is shown by the window.
DamagedArchive::LocationFn &saveLocation()
{
    static DamagedArchive::LocationFn fn = [](QWidget *parent, const QString &suggested) {
        return askForSaveLocation(parent,
            QCoreApplication::translate("DamagedArchive", "Save Intact Records As"), suggested);
    };
    return fn;
}

DamagedArchive::LocationFn &folderLocation()
{
    static DamagedArchive::LocationFn fn = [](QWidget *parent, const QString &suggested) {
        return QFileDialog::getExistingDirectory(parent,
            QCoreApplication::translate("DamagedArchive", "Extract Damaged Data Into"), suggested);
    };
    return fn;
}

// Inserts commas from the right, which leaves the positions still to come unshifted: 1234567 has 7
// digits, so at is 4 ("1234,567"), then 1 ("1,234,567"). The loop stops before 0, so 123 gets no
// leading comma. The comma does not follow the locale.
QString grouped(std::uint64_t value)
{
    QString digits = QString::number(value);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

// "data fork and resource fork", translated, from the salvage's fork names.
QString forkList(const std::vector<std::string> &forks)
{
    // These strings are both the translation keys and the names compared with the salvage's forks,
    // so rewording one here would stop it from matching.
    static const char *const names[] = {
        QT_TRANSLATE_NOOP("DamagedArchive", "data fork"),
        QT_TRANSLATE_NOOP("DamagedArchive", "resource fork"),
        QT_TRANSLATE_NOOP("DamagedArchive", "disk image"),
    };
    QString list;
    for (const std::string &fork : forks) {
        // A fork name that is not in the table is shown untranslated, as it came.
        QString name = QString::fromStdString(fork);
        for (const char *known : names) {
            if (fork == known)
                name = QCoreApplication::translate("DamagedArchive", known);
        }
        // Each further name is joined to the list so far, so three forks read "a and b and c". No
        // forks give an empty string.
        list = list.isEmpty()
            ? name
            : QCoreApplication::translate("DamagedArchive", "%1 and %2").arg(list, name);
    }
    return list;
}

// The bar goes between the search row and the tabs, where it is seen before the tree.
void installBar(NUWindowController &window)
{
    const auto &damage = window.document()->damage();
    if (!damage)
        return;
    // Only a box layout can take a widget at a given position. With another layout no bar is made,
    // and bar() returns null.
    auto *layout = qobject_cast<QBoxLayout *>(window.centralWidget()->layout());
    if (!layout)
        return;
    auto *bar = new QFrame(window.centralWidget());
    // bar() finds the widget by this name, so the two strings must stay the same.
    bar->setObjectName(QStringLiteral("damagedArchiveBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    // Without this the frame would not paint its Window colour, and the parent's background would
    // show through.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xF1, 0xC4)); // the desktop's warning yellow
    palette.setColor(QPalette::WindowText, QColor(0x3D, 0x2E, 0x00));
    bar->setPalette(palette);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    auto *icon = new QLabel(bar);
    icon->setPixmap(
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    row->addWidget(icon);
    auto *text = new QLabel(Messages::translated(damage->summary()), bar);
    text->setObjectName(QStringLiteral("damagedArchiveText"));
    text->setWordWrap(true);
    QString details;
    for (const std::string &line : damage->details())
        details += QString::fromStdString(line) + QLatin1Char('\n');
    // Trimming removes the newline the loop leaves after the last line.
    text->setToolTip(details.trimmed());
    row->addWidget(text, 1);
    auto *save = new QPushButton(
        QCoreApplication::translate("DamagedArchive", "Save Intact Records As…"), bar);
    save->setObjectName(QStringLiteral("saveIntactRecordsButton"));
    // With no intact record there is nothing to put into a new archive.
    save->setEnabled(damage->intactRecords > 0);
    // The window is the context object, so the connection ends with it and the captured reference
    // is not used afterwards.
    QObject::connect(save, &QPushButton::clicked, &window,
        [&window] { DamagedArchive::saveIntactRecordsAs(window); });
    row->addWidget(save);
    // Position 1 relies on the search row being the first item of the layout and the tabs
    // following it.
    layout->insertWidget(1, bar);
}

// Nothing calls installBar directly; it is reached through this object, so removing the seemingly
// unused variable would remove the bar.
const WindowExtension damagedBar { installBar };

} // namespace

QWidget *DamagedArchive::bar(const NUWindowController &window)
{
    // findChild searches nested children too, so the bar is found although its parent is the
    // central widget.
    return window.findChild<QWidget *>(QStringLiteral("damagedArchiveBar"));
}

bool DamagedArchive::saveIntactRecords(NUWindowController &window, const QString &target)
{
    Error error;
    if (!window.document()->saveIntactRecordsAs(target.toStdString(), &error)) {
        window.showError(error);
        return false;
    }
    // Logged only after the document has reported success.
    document::Log::line("Saved the intact records of " + window.archivePath().string() + " as "
        + target.toStdString());
    return true;
}

void DamagedArchive::saveIntactRecordsAs(NUWindowController &window)
{
    const auto original = window.archivePath();
    // Only the last extension is split off: "/x/Old.Files.ext" suggests "/x/Old.Files
    // (intact).ext", beside the original and under a different name.
    const QString suggested = QString::fromStdString((original.parent_path()
        / (original.stem().string() + " (intact)" + original.extension().string()))
                                                         .string());
    const QString target = saveLocation()(&window, suggested);
    if (!target.isEmpty())
        saveIntactRecords(window, target);
}

QString DamagedArchive::infoText(const document::DamagedEntry &entry)
{
    // Both values go into one arg() call, so a "%2" that happens to be in the reason is not
    // replaced by the offset. The calls below do the same with fork and file names.
    QString text = QCoreApplication::translate(
        "DamagedArchive", "Damaged: %1.\nThe record starts at byte %2 of the archive.")
                       .arg(QString::fromStdString(entry.reason), grouped(entry.offset));
    const QString fileName
        = QString::fromStdString(std::filesystem::path(entry.pathName).filename().string());
    const QString suffix = QString::fromUtf8(document::kDamagedSuffix);
    // The order of these cases matters, since the second would also match a cut-off entry with a
    // whole fork. A readable entry whose data fork is whole and whose resource fork is missing,
    // but which is not cut off, gets the second text. A readable entry without a whole fork gets
    // the third, cut off or not.
    if (entry.damagedDataReadable && !entry.wholeForks.empty() && entry.cutOff)
        text += QCoreApplication::translate("DamagedArchive",
            "\n\nThe archive holds only its first %1 bytes: it lacks its %2. What comes before "
            "the cut, its %3, is whole and can be extracted as “%4%5”. It is never saved as if "
            "it were intact.")
                    .arg(grouped(entry.length), forkList(entry.missingForks),
                        forkList(entry.wholeForks), fileName, suffix);
    else if (entry.damagedDataReadable && !entry.wholeForks.empty())
        text
            += QCoreApplication::translate("DamagedArchive",
                "\n\nIts %1 cannot be read. Its %2 is whole and can be extracted as “%3%4”. It is "
                "never saved as if it were intact.")
                   .arg(forkList(entry.missingForks), forkList(entry.wholeForks), fileName, suffix);
    else if (entry.damagedDataReadable)
        text += QCoreApplication::translate("DamagedArchive",
            "\n\nIts data still expands, but does not match its check: it can be extracted as "
            "“%1%2” to see what is left of it. It is never saved as if it were intact.")
                    .arg(fileName, suffix);
    else
        text += QCoreApplication::translate("DamagedArchive", "\n\nNothing of it can be read.");
    return text;
}

// Blocks while the box, and perhaps the folder dialog after it, is open. The entry is used again
// after both, so the caller must keep it alive until this returns.
void DamagedArchive::showInfo(NUWindowController &window, const document::DamagedEntry &entry)
{
    QMessageBox box(&window);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QCoreApplication::translate("DamagedArchive", "%1 More Info")
                           .arg(QString::fromStdString(entry.name)));
    box.setText(QCoreApplication::translate("DamagedArchive", "“%1” is damaged")
                    .arg(QString::fromStdString(entry.name)));
    box.setInformativeText(infoText(entry));
    QPushButton *extract = nullptr;
    if (entry.damagedDataReadable)
        extract
            = box.addButton(QCoreApplication::translate("DamagedArchive", "Extract Damaged Data…"),
                QMessageBox::ActionRole);
    box.addButton(QMessageBox::Ok);
    box.exec();
    // extract stays null when the data cannot be read. Testing it first keeps a null
    // clickedButton() from passing for a click on it.
    if (extract && box.clickedButton() == extract) {
        const QString folder = folderLocation()(&window, QDir::homePath());
        if (!folder.isEmpty())
            extractDamaged(window, entry, folder);
    }
}

std::optional<std::filesystem::path> DamagedArchive::extractDamaged(
    NUWindowController &window, const document::DamagedEntry &entry, const QString &folder)
{
    Error error;
    // Only the folder is passed in; the returned path tells where the data went.
    auto written = window.document()->extractDamagedEntry(entry, folder.toStdString(), &error);
    if (!written) {
        window.showError(error);
        return std::nullopt;
    }
    return written;
}

// Replaces the dialog for all windows. The function must not be empty, as calling an empty
// std::function throws.
void DamagedArchive::setSaveLocationProvider(LocationFn fn)
{
    saveLocation() = std::move(fn);
}

void DamagedArchive::setFolderProvider(LocationFn fn)
{
    folderLocation() = std::move(fn);
}

} // namespace quillane::app
