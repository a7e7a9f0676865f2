// SPDX-License-Identifier: Apache-2.0
#include "app/window/FileListModel.h"

#include "app/window/EntryColumns.h"
#include "app/window/EntryDetails.h"
#include "core/tree/NUTreeObject.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStyle>

namespace quillane::app {

FileListModel::FileListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void FileListModel::setRecords(std::vector<core::NUTreeRecord> records)
{
    beginResetModel();
    records_ = std::move(records);
    names_.clear();
    names_.reserve(records_.size());
    for (const auto &record : records_)
        names_.push_back(displayedEntryName(core::lastPathComponent(record.pathName)));
    endResetModel();
}

const core::NUTreeRecord *FileListModel::recordAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(records_.size()))
        return nullptr;
    return &records_[static_cast<std::size_t>(row)];
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kFolderColumn + 1;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    const core::NUTreeRecord *record = index.isValid() ? recordAt(index.row()) : nullptr;
    if (!record)
        return {};
    if (index.column() == kFolderColumn) {
        if (role != Qt::DisplayRole && role != kSortRole)
            return {};
        const QString path = QString::fromStdString(record->pathName);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return slash < 0 ? QString() : path.left(slash);
    }
    const auto column = static_cast<EntryColumn>(index.column());
    const bool damaged = !record->damage.empty();
    // A damaged record is marked as in the tree: the warning icon, "Damaged" where its header
    // gave no type, why in the tool tip, and no size (nothing of it is in the mirror).
    if (damaged && role == Qt::DisplayRole
        && ((column == EntryColumn::Type && record->fileTypeText.empty())
            || column == EntryColumn::Size))
        return column == EntryColumn::Type
            ? QCoreApplication::translate("ArchiveTreeModel", "Damaged")
            : QString();
    const auto date = [](const std::optional<core::UnixTime> &time) { return displayedDate(time); };
    const auto details = [&]() -> const EntryDetails::Details & {
        static const EntryDetails::Details none;
        return details_ && record->damage.empty()
            ? details_->detailsFor(record->pathName, record->size, true)
            : none;
    };
    if (role == Qt::DisplayRole || role == kSortRole) {
        switch (column) {
        case EntryColumn::Name:
            return names_[static_cast<std::size_t>(index.row())];
        case EntryColumn::Type:
            return QString::fromStdString(record->fileTypeText);
        case EntryColumn::AuxType:
            return QString::fromStdString(record->auxTypeText);
        case EntryColumn::Modified:
            if (role == kSortRole)
                return QVariant::fromValue<qlonglong>(record->modificationDate.value_or(0));
            return date(record->modificationDate);
        case EntryColumn::Created:
            if (role == kSortRole)
                return QVariant::fromValue<qlonglong>(record->creationDate.value_or(0));
            return date(record->creationDate);
        case EntryColumn::FileSystem:
            return QString::fromStdString(record->format);
        case EntryColumn::Size:
            if (role == kSortRole)
                return QVariant::fromValue<qulonglong>(record->size);
            return QString::number(record->size);
        case EntryColumn::Access:
            return QString::fromStdString(record->access);
        case EntryColumn::Packed:
            if (role == kSortRole) {
                const auto &forks = details().forks;
                return forks ? QVariant::fromValue<qlonglong>(qlonglong(forks->packed()))
                             : QVariant();
            }
            return EntryDetails::packedText(details());
        case EntryColumn::Ratio:
            if (role == kSortRole)
                return QVariant::fromValue<qlonglong>(EntryDetails::ratioPermille(details()));
            return EntryDetails::ratioText(details());
        case EntryColumn::Format:
            return EntryDetails::formatText(details());
        case EntryColumn::Comment:
            return EntryDetails::commentLine(details().comment);
        case EntryColumn::Count:
            break;
        }
        return {};
    }
    if (role == Qt::ToolTipRole && column == EntryColumn::Name && damaged)
        return QCoreApplication::translate("ArchiveTreeModel", "Damaged: %1")
            .arg(QString::fromStdString(record->damage));
    if (role == kPathNameRole || (role == Qt::ToolTipRole && column == EntryColumn::Name))
        return QString::fromStdString(record->pathName);
    if (role == Qt::DecorationRole && column == EntryColumn::Name)
        return QApplication::style()->standardIcon(
            damaged ? QStyle::SP_MessageBoxWarning : QStyle::SP_FileIcon);
    if (role == Qt::ToolTipRole && column == EntryColumn::Comment && !details().comment.isEmpty())
        return details().comment;
    if (role == Qt::TextAlignmentRole && entryColumnIsNumeric(column))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section > kFolderColumn)
        return {};
    if (role == Qt::DisplayRole)
        return section == kFolderColumn ? QCoreApplication::translate("FileListModel", "Folder")
                                        : entryColumnTitle(static_cast<EntryColumn>(section));
    if (role == Qt::TextAlignmentRole && section < kFolderColumn
        && entryColumnIsNumeric(static_cast<EntryColumn>(section)))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
        | Qt::ItemNeverHasChildren;
}

} // namespace quillane::app
