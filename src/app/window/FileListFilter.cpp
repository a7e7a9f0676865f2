// SPDX-License-Identifier: Apache-2.0
#include "app/window/FileListFilter.h"

#include "app/window/EntryColumns.h"

namespace quillane::app {

FileListFilter::FileListFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(kSortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setSortLocaleAware(true);
}

void FileListFilter::setSearchText(const QString &text)
{
    if (text == searchText_)
        return;
    searchText_ = text;
    invalidateFilter();
}

bool FileListFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Spaces count: a search for " " finds names with a space.
    if (searchText_.isEmpty())
        return true;
    const QModelIndex name
        = sourceModel()->index(sourceRow, static_cast<int>(EntryColumn::Name), sourceParent);
    return name.data(Qt::DisplayRole).toString().contains(searchText_, Qt::CaseInsensitive);
}

} // namespace quillane::app
