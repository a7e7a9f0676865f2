// SPDX-License-Identifier: Apache-2.0
#include "app/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

#include <unistd.h>

namespace quillane::app {

namespace {
// One request: the paths as UTF-8, each ended by a newline, then an empty line.
QByteArray encode(const QStringList &files)
{
    QByteArray out;
    for (const QString &file : files) {
        QString line = file;
        line.remove(QLatin1Char('\n')); // a path holding a newline cannot be sent whole
        out += line.toUtf8() + '\n';
    }
    out += '\n';
    return out;
}
} // namespace

QString SingleInstance::defaultServerName()
{
    const QByteArray custom = qgetenv("QUILLANE_INSTANCE_NAME");
    if (!custom.isEmpty())
        return QString::fromLocal8Bit(custom);
    // One program per user and display: a launch on another display (a second session,
    // xvfb-run) must open its window there, not on a screen the user is not looking at.
    QString display = QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY"));
    if (display.isEmpty())
        display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    QString name = QStringLiteral("quillane-%1").arg(getuid());
    if (!display.isEmpty()) {
        for (QChar &c : display) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-'))
                c = QLatin1Char('_');
        }
        name += QLatin1Char('-') + display;
    }
    return name;
}

SingleInstance::SingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent)
    , serverName_(serverName)
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::forwardToRunningInstance(const QStringList &files, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(encode(files));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance answers once it has the request, so nothing is lost on exit.
    return socket.waitForReadyRead(timeoutMs) && socket.readAll().startsWith("ok");
}

bool SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(serverName_)) {
        QLocalServer::removeServer(serverName_);
        if (!server_->listen(serverName_))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
            const qsizetype end = buffer.startsWith('\n') ? 0 : buffer.indexOf("\n\n");
            if (end < 0) {
                socket->setProperty("buffer", buffer);
                return;
            }
            QStringList files;
            for (const QByteArray &line : buffer.left(end).split('\n')) {
                if (!line.isEmpty())
                    files << QString::fromUtf8(line);
            }
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT filesRequested(files);
        });
    }
}

} // namespace quillane::app
