// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/window/NUWindowController.h"

#include <QMimeData>
#include <QPointer>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>

namespace quillane::app {

// The data of a drag that starts in an archive window. Inside the application it names the
// source window and its entries (a private type), so a drop reads them from that window's
// mirror; everywhere else it is a list of files that are written on request, when the target
// first asks for "text/uri-list", into a staging folder of the work area.
class EntryDragMimeData : public QMimeData {
    Q_OBJECT
public:
    // "<process id> <window id>\n" followed by one pathName per line.
    static constexpr const char *kEntriesType = "application/x-quillane-entries";
    // Marks data whose files can be written into a folder the receiver chooses.
    static constexpr const char *kPromisedFilesType = "application/x-quillane-promised-files";

    enum class Source { Outline, List };

    // Writes the entries into a folder; answers the names written.
    using Writer = std::function<QStringList(const std::filesystem::path &folder)>;

    EntryDragMimeData(
        NUWindowController *window, Source source, QStringList pathNames, Writer writer);

    NUWindowController *sourceWindow() const { return window_.data(); }
    Source source() const { return source_; }
    const QStringList &pathNames() const { return pathNames_; }

    // The promise: write the files into folder now; the names written.
    QStringList writePromisedFiles(const std::filesystem::path &folder) const;
    // Where the files were staged for "text/uri-list", once a target asked.
    std::optional<std::filesystem::path> stagingFolder() const { return staged_; }

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

    // The window and entries a private entries payload names, when that window is one of this
    // process's archive windows.
    struct Entries {
        NUWindowController *window = nullptr;
        QStringList pathNames;
    };
    static std::optional<Entries> decodeEntries(const QMimeData *data);
    static QByteArray encodeEntries(const NUWindowController *window, const QStringList &pathNames);

    // Archive windows by id, so a drop names its source window by a number, not a pointer.
    static quint64 registerWindow(NUWindowController *window);
    static void unregisterWindow(quint64 id);
    static NUWindowController *windowForId(quint64 id);
    static quint64 idForWindow(const NUWindowController *window);

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QPointer<NUWindowController> window_;
    Source source_;
    QStringList pathNames_;
    Writer writer_;
    mutable std::optional<std::filesystem::path> staged_;
    mutable QList<QUrl> stagedUrls_;
};

} // namespace quillane::app
