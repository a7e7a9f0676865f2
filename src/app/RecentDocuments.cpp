// SPDX-License-Identifier: Apache-2.0
#include "app/RecentDocuments.h"

#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace quillane::app {

namespace {
// Keeps a list of absolute paths under one settings key. Every access opens its own QSettings, so
// no copy of the list lives on between calls; add and remove read it whole through paths, change
// it and write it back.
constexpr const char *kRecentDocuments = "recentDocuments";

// The same store as the user's settings (organisation and application "Quillane").
std::unique_ptr<QSettings> store()
{
    return std::make_unique<QSettings>(QStringLiteral("Quillane"), QStringLiteral("Quillane"));
}
} // namespace

QStringList RecentDocuments::paths()
{
    return store()->value(kRecentDocuments).toStringList();
}

void RecentDocuments::add(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = paths();
    // Removing an earlier entry first moves a reopened path to the front instead of listing it
    // twice.
    list.removeAll(absolute);
    list.prepend(absolute);
    while (list.size() > kMaximum)
        list.removeLast();
    store()->setValue(kRecentDocuments, list);
}

void RecentDocuments::remove(const QString &path)
{
    QStringList list = paths();
    list.removeAll(QFileInfo(path).absoluteFilePath());
    store()->setValue(kRecentDocuments, list);
}

void RecentDocuments::clear()
{
    store()->remove(kRecentDocuments);
}

} // namespace quillane::app
