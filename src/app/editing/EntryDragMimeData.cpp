// SPDX-License-Identifier: Apache-2.0
#include "app/editing/EntryDragMimeData.h"

#include "app/editing/StagingArea.h"

#include <QCoreApplication>
#include <QHash>
#include <QUrl>

namespace quillane::app {

namespace {

QHash<quint64, QPointer<NUWindowController>> &windows()
{
    static QHash<quint64, QPointer<NUWindowController>> registry;
    return registry;
}

} // namespace

quint64 EntryDragMimeData::registerWindow(NUWindowController *window)
{
    static quint64 next = 0;
    const quint64 id = ++next;
    windows().insert(id, QPointer<NUWindowController>(window));
    return id;
}

void EntryDragMimeData::unregisterWindow(quint64 id)
{
    windows().remove(id);
}

NUWindowController *EntryDragMimeData::windowForId(quint64 id)
{
    return windows().value(id).data();
}

quint64 EntryDragMimeData::idForWindow(const NUWindowController *window)
{
    for (auto it = windows().cbegin(); it != windows().cend(); ++it) {
        if (it.value().data() == window)
            return it.key();
    }
    return 0;
}

QByteArray EntryDragMimeData::encodeEntries(
    const NUWindowController *window, const QStringList &pathNames)
{
    QByteArray payload = QByteArray::number(QCoreApplication::applicationPid()) + ' '
        + QByteArray::number(idForWindow(window)) + '\n';
    for (const QString &pathName : pathNames)
        payload += pathName.toUtf8() + '\n';
    return payload;
}

std::optional<EntryDragMimeData::Entries> EntryDragMimeData::decodeEntries(const QMimeData *data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(kEntriesType)))
        return std::nullopt;
    const QList<QByteArray> lines = data->data(QString::fromLatin1(kEntriesType)).split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    const QList<QByteArray> header = lines.front().split(' ');
    bool pidOk = false, idOk = false;
    if (header.size() != 2 || header[0].toLongLong(&pidOk) != QCoreApplication::applicationPid()
        || !pidOk)
        return std::nullopt; // another process: its windows are not ours to read
    Entries entries;
    entries.window = windowForId(header[1].toULongLong(&idOk));
    if (!idOk || !entries.window)
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i].isEmpty())
            entries.pathNames << QString::fromUtf8(lines[i]);
    }
    return entries;
}

EntryDragMimeData::EntryDragMimeData(
    NUWindowController *window, Source source, QStringList pathNames, Writer writer)
    : window_(window)
    , source_(source)
    , pathNames_(std::move(pathNames))
    , writer_(std::move(writer))
{
    // The list records no entries of its own (it offers files only); the outline names them.
    if (source_ == Source::Outline)
        setData(QString::fromLatin1(kEntriesType), encodeEntries(window, pathNames_));
}

QStringList EntryDragMimeData::writePromisedFiles(const std::filesystem::path &folder) const
{
    return writer_ ? writer_(folder) : QStringList();
}

QStringList EntryDragMimeData::formats() const
{
    QStringList list = QMimeData::formats();
    list << QString::fromLatin1(kPromisedFilesType) << QStringLiteral("text/uri-list");
    return list;
}

bool EntryDragMimeData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant EntryDragMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType == QLatin1String(kPromisedFilesType))
        return QByteArray(); // a promise of no particular file type
    if (mimeType != QLatin1String("text/uri-list"))
        return QMimeData::retrieveData(mimeType, type);
    // Written once per drag, when a target outside the application first asks.
    if (!staged_) {
        staged_ = StagingArea::makeFolder();
        if (staged_) {
            for (const QString &name : writePromisedFiles(*staged_)) {
                const std::filesystem::path file = *staged_ / name.toStdString();
                stagedUrls_ << QUrl::fromLocalFile(QString::fromStdString(file.string()));
                // File managers copy exactly the files listed: a file's resource fork and
                // Finder info travel only when its companion is listed beside it.
                const std::filesystem::path companion = *staged_ / ("._" + name.toStdString());
                std::error_code ec;
                if (std::filesystem::is_regular_file(
                        std::filesystem::symlink_status(companion, ec)))
                    stagedUrls_ << QUrl::fromLocalFile(QString::fromStdString(companion.string()));
            }
        }
    }
    // As the bytes of a uri-list: every requested form (urls(), the X11 selection) converts
    // from these.
    QByteArray list;
    for (const QUrl &url : stagedUrls_)
        list += url.toEncoded() + "\r\n";
    return list;
}

} // namespace quillane::app
