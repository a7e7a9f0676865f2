// SPDX-License-Identifier: Apache-2.0
#include "app/window/FileListFilter.h"

#include "app/window/EntryColumns.h"
#include "app/window/FileListModel.h"
#include "base/PhaseTiming.h"

namespace quillane::app {

// Filters the rows of a source model by the search text and leaves sorting to a FileListModel when
// that is the source. setSearchText folds the text once, and filterAcceptsRow compares it with
// names the model folded beforehand.
FileListFilter::FileListFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(kSortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setSortLocaleAware(true);
}

void FileListFilter::setSearchText(const QString &text)
{
    // An unchanged text would cost a pass over all rows for nothing.
    if (text == searchText_)
        return;
    PhaseTimer timer;
    searchText_ = text;
    foldedSearch_ = text.toCaseFolded();
    invalidateFilter();
    timer.step("list: filter");
}

bool FileListFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Spaces count: a search for " " finds names with a space.
    if (searchText_.isEmpty())
        return true;
    if (const auto *list = qobject_cast<const FileListModel *>(sourceModel()))
        return list->foldedName(sourceRow).contains(foldedSearch_);
    // Other source models have no folded names, so the displayed name is compared without regard
    // to case.
    const QModelIndex name
        = sourceModel()->index(sourceRow, static_cast<int>(EntryColumn::Name), sourceParent);
    return name.data(Qt::DisplayRole).toString().contains(searchText_, Qt::CaseInsensitive);
}

void FileListFilter::sort(int column, Qt::SortOrder order)
{
    if (auto *list = qobject_cast<FileListModel *>(sourceModel())) {
        // The model announces its new layout itself; sorting here as well would order the rows
        // twice.
        list->sort(column, order);
        return;
    }
    QSortFilterProxyModel::sort(column, order);
}

} // namespace quillane::app
