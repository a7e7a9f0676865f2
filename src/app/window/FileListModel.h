// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/window/EntryColumns.h"
#include "app/window/EntryDetails.h"
#include "core/tree/NUTreeRecord.h"

#include <QAbstractTableModel>
#include <QCollatorSortKey>

#include <vector>

namespace quillane::app {

// The list tab: every file of the work mirror, one row per record (no folders). The records
// are the model's own copy of the document's allFileEntries. The model keeps its rows in the
// order the list is sorted by (FileListFilter passes sorting on to it and only filters), so
// that a search keystroke over 100,000 rows is one pass and no sort.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // After the tree's columns, the list has one more: the folder an entry is in, since
    // files of the same name from different folders meet here.
    static constexpr int kFolderColumn = kEntryColumnCount;

    explicit FileListModel(QObject *parent = nullptr);

    // Where the Packed, Ratio, Format and Comment columns come from (not owned; may be null).
    void setDetails(const EntryDetails *details) { details_ = details; }

    void setRecords(std::vector<core::NUTreeRecord> records);
    // An edit's change: the rows at or below these mirror paths ("/"-joined) go and these
    // records come in, at their places in the order shown. Only the new rows' keys are made.
    void replaceEntries(
        const std::vector<std::string> &entries, std::vector<core::NUTreeRecord> records);
    const std::vector<core::NUTreeRecord> &records() const { return records_; }
    const core::NUTreeRecord *recordAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Reorders the rows: names and folders as a locale-aware case-insensitive comparison
    // orders them, sizes and dates as numbers, other columns by their sort-role values.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The shown name case-folded, what the search matches; made once per setRecords.
    const QString &foldedName(int row) const { return folded_[static_cast<std::size_t>(row)]; }

private:
    const EntryDetails *details_ = nullptr;
    // What data() gives, one step per role: a column's text or (sorting) the value it sorts
    // by, and the tool tip.
    const EntryDetails::Details &detailsOf(const core::NUTreeRecord &record) const;
    QVariant columnValue(std::size_t row, EntryColumn column, bool sorting) const;
    QVariant toolTip(const core::NUTreeRecord &record, EntryColumn column) const;
    // Adds a row's name, folded name and keys after the others.
    void appendKeys(const core::NUTreeRecord &record, const QCollator &collator);
    // The order of the rows for sortColumn_ and sortOrder_, as old row numbers.
    std::vector<std::size_t> sortedRows() const;
    // The same when the first sortedCount rows are in that order already.
    std::vector<std::size_t> sortedRows(std::size_t sortedCount) const;
    // Puts the rows in the given order (new row i is old row order[i]).
    void reorder(const std::vector<std::size_t> &order);

    int sortColumn_ = static_cast<int>(EntryColumn::Name);
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<core::NUTreeRecord> records_;
    std::vector<QString> names_; // last path components, kept for filtering and sorting
    std::vector<QString> folded_;
    std::vector<QCollatorSortKey> nameKeys_;
    std::vector<QCollatorSortKey> folderKeys_;
};

} // namespace quillane::app
