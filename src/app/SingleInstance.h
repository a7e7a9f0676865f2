// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace quillane::app {

// One running Quillane per user: a second launch hands its files to the first over a local
// socket and exits, so "quillane FILE" from a file manager opens FILE in the running program.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket name of this user ("quillane-<uid>"); QUILLANE_INSTANCE_NAME overrides it
    // (tests, and separate sessions on purpose).
    static QString defaultServerName();

    explicit SingleInstance(
        const QString &serverName = defaultServerName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Sends the files (absolute paths; none means "come to the front") to a running instance.
    // true when one took them.
    bool forwardToRunningInstance(const QStringList &files, int timeoutMs = 1000);
    // Starts listening for later launches; a stale socket left by a crash is removed first.
    bool listen();
    QString serverName() const { return serverName_; }

Q_SIGNALS:
    // A later launch asked for these files (may be empty).
    void filesRequested(const QStringList &files);

private:
    void acceptConnection();

    QString serverName_;
    QLocalServer *server_ = nullptr;
};

} // namespace quillane::app
