// SPDX-License-Identifier: Apache-2.0
#include "app/DocumentController.h"

#include "app/BackgroundTask.h"
#include "app/ErrorAlert.h"
#include "app/RecentDocuments.h"
#include "app/window/NUWindowController.h"
#include "base/PhaseTiming.h"
#include "document/PackrillDocument.h"

#include <QFileInfo>
#include <atomic>

namespace quillane::app {

// Turns a path into an archive window, or raises the window that already shows that file.
// openDocument() resolves the path, reads a new document through BackgroundTask, and in the
// completion either reports the failure or hands the document to addDocument(), which makes the
// window and enters it in windows_. opening_ holds the resolved path from the start of a read
// until its completion, so a repeated request for the same file is dropped meanwhile.
DocumentController::DocumentController(QObject *parent)
    : QObject(parent)
{
}

DocumentController::~DocumentController() = default;

QString DocumentController::canonical(const QString &path)
{
    const QFileInfo info(path);
    // Resolves links and dots, so that different spellings of one file compare equal. The result
    // is empty for a file that does not exist, and the absolute path stands in.
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.absoluteFilePath() : resolved;
}

QString DocumentController::openFailureHeading(const QString &path, const Error &error)
{
    const QString name = QFileInfo(path).fileName();
    // With an empty heading ErrorAlert uses the description itself as the message, so the name is
    // not shown twice.
    if (QString::fromStdString(error.description).contains(name))
        return {}; // the error's own message names the archive already
    return tr("The archive “%1” could not be opened").arg(name);
}

QList<NUWindowController *> DocumentController::windows() const
{
    return windows_;
}

NUWindowController *DocumentController::windowForFile(const QString &path) const
{
    const QString wanted = canonical(path);
    for (NUWindowController *window : windows()) {
        if (canonical(QString::fromStdString(window->archivePath().string())) == wanted)
            return window;
    }
    return nullptr;
}

void DocumentController::openDocument(const QString &path)
{
    const QString file = canonical(path);
    if (NUWindowController *open = windowForFile(file)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    if (opening_.contains(file))
        return;
    opening_.insert(file);

    // std::function needs copyable captures, so the unique_ptr sits inside a shared_ptr. The
    // completion holds it, which keeps raw valid for the worker until the work is over.
    auto document = std::make_shared<std::unique_ptr<document::PackrillDocument>>(
        std::make_unique<document::PackrillDocument>());
    auto error = std::make_shared<Error>();
    auto ok = std::make_shared<bool>(false);
    document::PackrillDocument *raw = document->get();
    const std::filesystem::path target = file.toStdString();
    // Shared by the completion and the cancel callback; the document gets only a plain pointer to
    // it, which the completion resets before the document moves on to a window.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    raw->setCancelFlag(cancelled.get());
    auto progress = std::make_shared<BackgroundTask::Progress>();
    raw->setProgressHandler(
        [progress](std::size_t done, std::size_t total) { progress->report(done, total); });
    BackgroundTask::run(
        nullptr, tr("Opening “%1”…").arg(QFileInfo(file).fileName()),
        [raw, target, error, ok] {
            PhaseTimer timer;
            *ok = raw->readFromURL(target, error.get());
            timer.step("window open: read the archive");
        },
        [this, file, document, error, ok, cancelled] {
            // Removed first, whatever the outcome, so the slots of the signals below see the right
            // isBusy() and the file can be opened again.
            opening_.remove(file);
            (*document)->setCancelFlag(nullptr);
            (*document)->setProgressHandler({});
            if (!*ok && error->code == kUserCancelledError) {
                Q_EMIT openFailed(file, QString::fromStdString(error->message()));
                Q_EMIT windowsChanged();
                return; // the user stopped it: nothing to alert about, no mirror left
            }
            if (!*ok) {
                if (!QFileInfo::exists(file))
                    RecentDocuments::remove(file); // gone: no use offering it again
                const QString message = QString::fromStdString(error->message());
                // Several archives may be opening at once: the alert says which one failed.
                if (alertsEnabled_)
                    ErrorAlert::show(nullptr, *error, openFailureHeading(file, *error));
                Q_EMIT openFailed(file, message);
                Q_EMIT windowsChanged();
                return;
            }
            RecentDocuments::add(file);
            PhaseTimer timer;
            NUWindowController *window = addDocument(std::move(*document));
            timer.step("window open: window made");
            Q_EMIT documentOpened(window);
        },
        [cancelled] { cancelled->store(true); }, progress);
}

NUWindowController *DocumentController::addDocument(
    std::unique_ptr<document::PackrillDocument> document)
{
    auto *window = new NUWindowController(std::move(document));
    windows_ << window;
    // When destroyed is emitted only the QObject part of the window is left, so the entry is found
    // by comparing addresses and the window is not used.
    connect(window, &QObject::destroyed, this, [this](QObject *gone) {
        windows_.removeIf(
            [gone](NUWindowController *w) { return static_cast<QObject *>(w) == gone; });
        Q_EMIT windowsChanged();
    });
    connect(window, &NUWindowController::documentSaved, this, [this](bool ok) {
        if (!ok)
            Q_EMIT saveFailed();
    });
    window->show();
    Q_EMIT windowsChanged();
    return window;
}

bool DocumentController::closeAll()
{
    bool allClosed = true;
    // windows() returns a copy, so a window that leaves windows_ during the loop does not disturb
    // it. A window that does not close at once does not stop the others from being asked.
    for (NUWindowController *window : windows()) {
        if (!window->close())
            allClosed = false;
    }
    return allClosed;
}

} // namespace quillane::app
