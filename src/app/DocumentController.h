// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <filesystem>
#include <memory>

namespace quillane::document {
class PackrillDocument;
}

namespace quillane::app {

class NUWindowController;

// The open archive windows: opens archives (the extraction runs on a worker thread while a
// progress dialog shows), brings an archive that is already open to the front, and knows
// when the last window has gone.
class DocumentController : public QObject {
    Q_OBJECT
public:
    explicit DocumentController(QObject *parent = nullptr);
    ~DocumentController() override;

    QList<NUWindowController *> windows() const;
    NUWindowController *windowForFile(const QString &path) const;
    // True while an archive is being opened.
    bool isBusy() const { return !opening_.isEmpty(); }

    // Opens the archive in its own window; failures are shown as alerts (or sent to
    // openFailed only, when alerts are off).
    void openDocument(const QString &path);
    // A window for a document already made (New, tests); the window is shown.
    NUWindowController *addDocument(std::unique_ptr<document::PackrillDocument> document);

    // Closes every window (each saves a dirty archive first). true when all closed at once;
    // otherwise allClosed follows when the saves have finished.
    bool closeAll();

    void setAlertsEnabled(bool enabled) { alertsEnabled_ = enabled; }
    // The message of the alert for an archive that could not be opened, which the error's
    // own texts follow; empty when the error's description names the archive itself.
    static QString openFailureHeading(const QString &path, const Error &error);

Q_SIGNALS:
    void documentOpened(quillane::app::NUWindowController *window);
    void openFailed(const QString &path, const QString &message);
    void windowsChanged();
    void saveFailed();

private:
    static QString canonical(const QString &path);

    QList<NUWindowController *> windows_; // removed when destroyed
    QSet<QString> opening_;
    bool alertsEnabled_ = true;
};

} // namespace quillane::app
