// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/window/EntryColumns.h"
#include "core/tree/NUTreeRecord.h"

#include <QAbstractTableModel>

#include <vector>

namespace quillane::app {

class EntryDetails;

// The list tab: every file of the work mirror, one row per record (no folders). The records
// are the model's own copy of the document's allFileEntries, taken at each search.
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
    const std::vector<core::NUTreeRecord> &records() const { return records_; }
    const core::NUTreeRecord *recordAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const EntryDetails *details_ = nullptr;
    std::vector<core::NUTreeRecord> records_;
    std::vector<QString> names_; // last path components, kept for filtering and sorting
};

} // namespace quillane::app
