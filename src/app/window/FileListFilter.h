// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QSortFilterProxyModel>

namespace quillane::app {

// The list tab's search: rows whose file name contains the search text, ignoring case.
// Sorting by any column uses the models' sort role (sizes and dates as numbers). With a
// FileListModel below, sorting is the model's own (it reorders its rows) and this only
// filters, which keeps its rows in the model's order.
class FileListFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit FileListFilter(QObject *parent = nullptr);

    void setSearchText(const QString &text);
    QString searchText() const { return searchText_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QString searchText_;
    QString foldedSearch_;
};

} // namespace quillane::app
