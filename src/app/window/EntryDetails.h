// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/window/EntryColumns.h"
#include "document/StoredForks.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace quillane::document {
class PackrillDocument;
}

namespace quillane::app {

// What the Packed, Ratio, Format and Comment columns show of one entry: the record's stored
// forks as the archive holds them, and its comment from the mirror file. Both models of a
// window share one of these; it reads each entry once and keeps the answer until clear().
class EntryDetails {
public:
    struct Details {
        std::optional<document::StoredForks> forks; // none for entries not (yet) stored
        QString comment;
    };

    explicit EntryDetails(const document::PackrillDocument *document = nullptr);
    void setDocument(const document::PackrillDocument *document);

    // pathName is the entry's tree path; size its data and resource fork bytes (stored forks
    // of another size belong to an older file and are not shown). Only files of the mirror
    // have details: folders and the entries inside disk images have none.
    const Details &detailsFor(
        const std::string &pathName, std::uint64_t size, bool mirrorFile) const;
    void clear() const { cache_.clear(); }
    void forget(const std::string &pathName) const { cache_.erase(pathName); }

    // The Packed, Ratio, Format and Comment columns, which both models show alike: the text,
    // or with sorting the value the column sorts by (none for another column).
    static bool isDetailsColumn(EntryColumn column);
    static QVariant columnValue(const Details &details, EntryColumn column, bool sorting);

    // The column texts.
    static QString packedText(const Details &details);
    static QString ratioText(const Details &details);
    static QString formatText(const Details &details);
    // The comment on one line (line breaks as spaces), as the column shows it.
    static QString commentLine(const QString &comment);
    // Ratio in tenths of a percent (an empty record 1000), for sorting; -1 without stored
    // forks.
    static int ratioPermille(const Details &details);
    // "Stored", "SQueeze", "LZW/1", "LZW/2", "LZC-12", "LZC-16", "Deflate", "bzip2".
    static QString formatName(int threadFormat);

private:
    const document::PackrillDocument *document_;
    mutable std::unordered_map<std::string, Details> cache_;
};

} // namespace quillane::app
