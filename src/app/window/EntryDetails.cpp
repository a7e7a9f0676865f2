// SPDX-License-Identifier: Apache-2.0
#include "app/window/EntryDetails.h"

#include "document/MirrorAttributes.h"
#include "document/PackrillDocument.h"

#include <QCoreApplication>

namespace quillane::app {

// Collects what the archive and the mirror file know of one entry and turns it into column text or
// sort values. detailsFor looks the path up in the document's stored forks, reads the comment
// attribute and keeps the result in a cache keyed by path. The static functions then work on the
// Details they are handed and touch no shared state. The document is borrowed, so it has to
// outlive its use here or be replaced through setDocument.
EntryDetails::EntryDetails(const document::PackrillDocument *document)
    : document_(document)
{
}

void EntryDetails::setDocument(const document::PackrillDocument *document)
{
    document_ = document;
    // The cached answers came from the previous document, where the same path can mean another
    // record.
    cache_.clear();
}

const EntryDetails::Details &EntryDetails::detailsFor(
    const std::string &pathName, std::uint64_t size, bool mirrorFile) const
{
    // One shared empty value lets the function return a reference here too. Nothing is cached for
    // these calls, so a later call with a document set starts fresh.
    static const Details none;
    if (!document_ || !mirrorFile || pathName.empty())
        return none;
    auto found = cache_.find(pathName);
    // A hit does not look at size again: after an entry's file changes, forget or clear has to run
    // before the new size counts.
    if (found != cache_.end())
        return found->second;
    Details details;
    const auto &stored = document_->storedForks();
    if (auto forks = stored.find(pathName); forks != stored.end() && forks->second.size() == size)
        details.forks = forks->second;
    if (!document_->archiveInSituPath().empty()) {
        if (auto comment = document::readCommentAttribute(
                std::filesystem::path(document_->archiveInSituPath() + pathName)))
            details.comment = QString::fromStdString(comment->text);
    }
    // The reference points into the map. Adding other entries leaves it valid; clear, forget of
    // this path and setDocument end it.
    return cache_.emplace(pathName, std::move(details)).first->second;
}

QString EntryDetails::formatName(int threadFormat)
{
    static const char *const names[]
        = { "Stored", "SQueeze", "LZW/1", "LZW/2", "LZC-12", "LZC-16", "Deflate", "bzip2" };
    // Only 0 to 7 index the table: -1 gives an empty text, 9 gives "Format 9".
    if (threadFormat < 0 || threadFormat > 7)
        return threadFormat < 0
            ? QString()
            : QCoreApplication::translate("EntryDetails", "Format %1").arg(threadFormat);
    return QString::fromLatin1(names[threadFormat]);
}

bool EntryDetails::isDetailsColumn(EntryColumn column)
{
    return column == EntryColumn::Packed || column == EntryColumn::Ratio
        || column == EntryColumn::Format || column == EntryColumn::Comment;
}

QVariant EntryDetails::columnValue(const Details &details, EntryColumn column, bool sorting)
{
    switch (column) {
    case EntryColumn::Packed:
        // Without stored forks the sort value is an invalid QVariant, not 0, so the list can tell
        // unknown from empty.
        if (sorting)
            return details.forks
                ? QVariant::fromValue<qlonglong>(qlonglong(details.forks->packed()))
                : QVariant();
        return packedText(details);
    case EntryColumn::Ratio:
        if (sorting)
            return QVariant::fromValue<qlonglong>(ratioPermille(details));
        return ratioText(details);
    case EntryColumn::Format:
        return formatText(details);
    case EntryColumn::Comment:
        return commentLine(details.comment);
    default:
        return {};
    }
}

QString EntryDetails::packedText(const Details &details)
{
    return details.forks ? QString::number(details.forks->packed()) : QString();
}

int EntryDetails::ratioPermille(const Details &details)
{
    if (!details.forks)
        return -1;
    const std::uint64_t packed = details.forks->packed(), size = details.forks->size();
    // Keeps the division below from dividing by zero.
    if (size == 0)
        return packed == 0 ? 1000 : -1;
    // Rounded down: 512 packed bytes of 2048 give 250, shown as 25%.
    return static_cast<int>(packed * 1000 / size);
}

QString EntryDetails::ratioText(const Details &details)
{
    const int permille = ratioPermille(details);
    if (permille < 0)
        return {};
    // As nulib2 lists it: the packed size as a percentage of the real one, rounded down, but
    // never "0%" for a record that stores something; an empty record is 100%.
    int percent = permille / 10;
    // 4 packed bytes of 1000 give 4 permille and so 0 percent, which becomes 1.
    if (percent == 0 && details.forks->packed() > 0)
        percent = 1;
    return QStringLiteral("%1%").arg(percent);
}

QString EntryDetails::formatText(const Details &details)
{
    return details.forks ? formatName(details.forks->dataFormat) : QString();
}

QString EntryDetails::commentLine(const QString &comment)
{
    QString line = comment.trimmed();
    // A CR LF pair becomes two spaces; breaks at either end are already trimmed away.
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

} // namespace quillane::app
