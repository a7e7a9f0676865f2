// SPDX-License-Identifier: Apache-2.0
#include "app/window/FileListModel.h"

#include "app/window/EntryColumns.h"
#include "app/window/EntryDetails.h"
#include "core/tree/NUTreeObject.h"

#include "base/PhaseTiming.h"

#include <QApplication>
#include <QCollator>
#include <QCoreApplication>
#include <QStyle>

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace quillane::app {

namespace {

// Holds the file list as five parallel vectors: records, shown names, folded names, and collation
// keys for name and folder. Index i means the same row in each of them, so rows are added, dropped
// and moved in all five together. setRecords builds everything anew, while replaceEntries removes
// the changed rows, appends the new ones and merges them into the existing order. Sorting first
// computes a list of old row numbers, which reorder then applies. data() answers views and filter
// from these vectors and takes the archive columns from EntryDetails.
QString folderOf(const std::string &pathName)
{
    const QString path = QString::fromStdString(pathName);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

} // namespace

FileListModel::FileListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void FileListModel::setRecords(std::vector<core::NUTreeRecord> records)
{
    PhaseTimer timer;
    beginResetModel();
    records_ = std::move(records);
    names_.clear();
    folded_.clear();
    nameKeys_.clear();
    folderKeys_.clear();
    names_.reserve(records_.size());
    folded_.reserve(records_.size());
    nameKeys_.reserve(records_.size());
    folderKeys_.reserve(records_.size());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The keys are appended in record order, which keeps index i the same row in all the vectors.
    for (const auto &record : records_)
        appendKeys(record, collator);
    timer.step("list: records and keys");
    // Sorted inside the reset, so views and filter first see the rows in their final order, for
    // the column and direction chosen last.
    reorder(sortedRows());
    timer.step("list: sort");
    endResetModel();
    timer.step("list: reset");
}

void FileListModel::appendKeys(const core::NUTreeRecord &record, const QCollator &collator)
{
    // Keys of the case-folded texts: a collator's keys do not ignore case on every platform
    // (in the C locale they are the text itself), its comparison does.
    names_.push_back(displayedEntryName(core::lastPathComponent(record.pathName)));
    folded_.push_back(names_.back().toCaseFolded());
    nameKeys_.push_back(collator.sortKey(folded_.back()));
    folderKeys_.push_back(collator.sortKey(folderOf(record.pathName).toCaseFolded()));
}

// Compacts the kept rows to the front, cuts off the rest, appends the new records with their keys
// and sorts just those before merging. Records under a path not listed in entries would be added
// beside any old row of the same path.
void FileListModel::replaceEntries(
    const std::vector<std::string> &entries, std::vector<core::NUTreeRecord> records)
{
    PhaseTimer timer;
    // The set holds views into the strings of entries, which stay unchanged for the whole call.
    const std::unordered_set<std::string_view> changed(entries.begin(), entries.end());
    // The path itself or a folder of it ("IMAGE" for a file inside a disk image too).
    const auto isChanged = [&](std::string_view path) {
        // "A/B/C" is tried as "A/B/C", "A/B" and "A". Cutting at slashes means that a change to
        // "A/B" does not touch "A/BC".
        for (;;) {
            if (changed.count(path))
                return true;
            const auto slash = path.rfind('/');
            if (slash == std::string_view::npos)
                return false;
            path = path.substr(0, slash);
        }
    };
    beginResetModel();
    std::size_t kept = 0;
    for (std::size_t row = 0; row < records_.size(); ++row) {
        if (isChanged(records_[row].pathName))
            continue;
        // While nothing has been dropped yet, source and target are the same row, and moving an
        // object onto itself could empty it.
        if (kept != row) {
            records_[kept] = std::move(records_[row]);
            names_[kept] = std::move(names_[row]);
            folded_[kept] = std::move(folded_[row]);
            nameKeys_[kept] = std::move(nameKeys_[row]);
            folderKeys_[kept] = std::move(folderKeys_[row]);
        }
        ++kept;
    }
    // Erasing needs no default constructor, which resize would ask for and QCollatorSortKey does
    // not have.
    const auto dropFrom = [kept](auto &rows) {
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());
    };
    dropFrom(records_);
    dropFrom(names_);
    dropFrom(folded_);
    dropFrom(nameKeys_);
    dropFrom(folderKeys_);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (auto &record : records) {
        // The keys are made before the record is moved away, since they are read from its path.
        appendKeys(record, collator);
        records_.push_back(std::move(record));
    }
    timer.step("list: rows of the change");
    // Dropping rows does not disturb the order of those that stay, so the first kept rows are
    // still sorted.
    reorder(sortedRows(kept));
    timer.step("list: sort");
    endResetModel();
    timer.step("list: reset");
}

// Sorts the rows from sortedCount on and merges them with the sorted rows before them. It needs
// the front part to be in order for the current column and direction; inplace_merge gives no
// useful result otherwise.
std::vector<std::size_t> FileListModel::sortedRows(std::size_t sortedCount) const
{
    const bool byName = sortColumn_ == static_cast<int>(EntryColumn::Name);
    if (!byName && sortColumn_ != kFolderColumn)
        return sortedRows(); // values read for every row
    const auto &keys = byName ? nameKeys_ : folderKeys_;
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    const auto less = [&](std::size_t a, std::size_t b) {
        // Descending swaps the operands instead of negating the result: a negated "less" would be
        // true for equal keys, which the sort algorithms do not allow.
        return descending ? keys[b].compare(keys[a]) < 0 : keys[a].compare(keys[b]) < 0;
    };
    std::vector<std::size_t> order(records_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // As a stable sort of all would: the new rows after equal ones already there.
    const auto middle = order.begin() + static_cast<std::ptrdiff_t>(sortedCount);
    std::stable_sort(middle, order.end(), less);
    // With rows B, D, F in front and A, E added, the merge gives A, B, D, E, F without comparing
    // the old rows among themselves.
    std::inplace_merge(order.begin(), middle, order.end(), less);
    return order;
}

// Starts from the current order 0, 1, 2 and so on, and sorts these numbers, not the rows. Row data
// stays where it is until reorder is called with the result.
std::vector<std::size_t> FileListModel::sortedRows() const
{
    std::vector<std::size_t> order(records_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    const auto sortBy = [&](const auto &less) {
        // Equal rows keep their order either way, as a stable sort by "greater" would.
        std::stable_sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return descending ? less(b, a) : less(a, b); });
    };
    if (sortColumn_ == static_cast<int>(EntryColumn::Name)) {
        sortBy(
            [&](std::size_t a, std::size_t b) { return nameKeys_[a].compare(nameKeys_[b]) < 0; });
        return order;
    }
    if (sortColumn_ == kFolderColumn) {
        sortBy([&](std::size_t a, std::size_t b) {
            return folderKeys_[a].compare(folderKeys_[b]) < 0;
        });
        return order;
    }
    // A column outside the table leaves the rows as they stand.
    if (sortColumn_ < 0 || sortColumn_ > kFolderColumn)
        return order;
    // Any other column: its sort-role values, read once; texts by collation keys.
    std::vector<QVariant> values;
    values.reserve(records_.size());
    // This goes through data(), so the archive columns fill the details cache for rows not asked
    // about before. Reading inside the comparison would repeat that for each comparison.
    for (std::size_t i = 0; i < records_.size(); ++i)
        values.push_back(data(index(static_cast<int>(i), sortColumn_), kSortRole));
    // One value of another type, or one missing value, sends the whole column to the variant
    // comparison below.
    const bool texts = std::all_of(values.begin(), values.end(),
        [](const QVariant &value) { return value.typeId() == QMetaType::QString; });
    if (texts) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(values.size());
        for (const QVariant &value : values)
            keys.push_back(collator.sortKey(value.toString().toCaseFolded()));
        sortBy([&](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]) < 0; });
    } else {
        // Rows without a value (no packed size known) come first, so the order stays strict.
        sortBy([&](std::size_t a, std::size_t b) {
            // A missing value is less than a present one, and two missing ones are equal; for
            // descending order sortBy swaps the operands and they come last.
            if (!values[a].isValid() || !values[b].isValid())
                return !values[a].isValid() && values[b].isValid();
            // Values that cannot be ordered against each other count as equal here, since only
            // Less is accepted.
            return QVariant::compare(values[a], values[b]) == QPartialOrdering::Less;
        });
    }
    return order;
}

// Builds each vector anew by moving the rows out of the old one. The order must name each old row
// exactly once: a repeated number would fetch a row already moved away, and a missing one would
// lose its row.
void FileListModel::reorder(const std::vector<std::size_t> &order)
{
    const auto apply = [&](auto &rows) {
        std::remove_reference_t<decltype(rows)> sorted;
        sorted.reserve(rows.size());
        for (std::size_t old : order)
            sorted.push_back(std::move(rows[old]));
        rows = std::move(sorted);
    };
    apply(records_);
    apply(names_);
    apply(folded_);
    apply(nameKeys_);
    apply(folderKeys_);
}

void FileListModel::sort(int column, Qt::SortOrder order)
{
    PhaseTimer timer;
    sortColumn_ = column;
    sortOrder_ = order;
    // Has to come before any row moves, so that views and the filter can store their positions
    // while the old rows still hold.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<std::size_t> sorted = sortedRows();
    // The inverse of the order: sorted {2, 0, 1} gives newRow {1, 2, 0}, so the old row 2 is now
    // row 0.
    std::vector<int> newRow(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        newRow[sorted[i]] = static_cast<int>(i);
    reorder(sorted);
    // The persistent indexes still carry old row numbers here. Mapping them keeps selection and
    // current row on the same files, not on the same positions.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after << this->index(newRow[static_cast<std::size_t>(index.row())], index.column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    timer.step("list: sort by column");
}

// The pointer leads into records_ and holds until the rows are next replaced or sorted.
const core::NUTreeRecord *FileListModel::recordAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(records_.size()))
        return nullptr;
    return &records_[static_cast<std::size_t>(row)];
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kFolderColumn + 1;
}

const EntryDetails::Details &FileListModel::detailsOf(const core::NUTreeRecord &record) const
{
    static const EntryDetails::Details none;
    // Nothing is looked up for a damaged record; its archive columns behave like those of an entry
    // without stored forks.
    return details_ && record.damage.empty()
        ? details_->detailsFor(record.pathName, record.size, true)
        : none;
}

// Reads the row without a range check; data() has already tested it through recordAt.
QVariant FileListModel::columnValue(std::size_t row, EntryColumn column, bool sorting) const
{
    const core::NUTreeRecord &record = records_[row];
    if (EntryDetails::isDetailsColumn(column))
        return EntryDetails::columnValue(detailsOf(record), column, sorting);
    // A damaged record is marked as in the tree: "Damaged" where its header gave no type,
    // and no size (nothing of it is in the mirror).
    const bool damaged = !record.damage.empty();
    switch (column) {
    case EntryColumn::Name:
        return names_[row];
    case EntryColumn::Type:
        // The word is for display alone; sorting sees the empty type text.
        if (!sorting && damaged && record.fileTypeText.empty())
            return QCoreApplication::translate("ArchiveTreeModel", "Damaged");
        return QString::fromStdString(record.fileTypeText);
    case EntryColumn::AuxType:
        return QString::fromStdString(record.auxTypeText);
    case EntryColumn::Modified:
        return entryDateValue(record.modificationDate, sorting);
    case EntryColumn::Created:
        return entryDateValue(record.creationDate, sorting);
    case EntryColumn::FileSystem:
        return QString::fromStdString(record.format);
    case EntryColumn::Size:
        // The sort value stays a number for a damaged record too, though its cell is blank. The
        // status bar adds up these values.
        if (sorting)
            return QVariant::fromValue<qulonglong>(record.size);
        return damaged ? QString() : QString::number(record.size);
    case EntryColumn::Access:
        return QString::fromStdString(record.access);
    default:
        return {};
    }
}

QVariant FileListModel::toolTip(const core::NUTreeRecord &record, EntryColumn column) const
{
    if (column == EntryColumn::Name)
        return record.damage.empty()
            ? QString::fromStdString(record.pathName)
            : QCoreApplication::translate("ArchiveTreeModel", "Damaged: %1")
                  .arg(QString::fromStdString(record.damage));
    if (column == EntryColumn::Comment) {
        const QString &comment = detailsOf(record).comment;
        return comment.isEmpty() ? QVariant() : QVariant(comment);
    }
    return {};
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    const core::NUTreeRecord *record = index.isValid() ? recordAt(index.row()) : nullptr;
    if (!record)
        return {};
    // The folder column lies one past the entry columns, so it is handled before the number is
    // turned into an EntryColumn.
    if (index.column() == kFolderColumn) {
        if (role != Qt::DisplayRole && role != kSortRole)
            return {};
        return folderOf(record->pathName);
    }
    const auto column = static_cast<EntryColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case kSortRole:
        return columnValue(static_cast<std::size_t>(index.row()), column, role == kSortRole);
    case kPathNameRole:
        return QString::fromStdString(record->pathName);
    case Qt::ToolTipRole:
        return toolTip(*record, column);
    case Qt::DecorationRole: {
        if (column != EntryColumn::Name)
            return {};
        // Looked up once: the style builds a new icon on every call, for every painted row.
        static const QIcon file = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        static const QIcon warning
            = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return record->damage.empty() ? file : warning;
    }
    case Qt::TextAlignmentRole:
        return entryColumnIsNumeric(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                            : QVariant();
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section > kFolderColumn)
        return {};
    if (role == Qt::DisplayRole)
        return section == kFolderColumn ? QCoreApplication::translate("FileListModel", "Folder")
                                        : entryColumnTitle(static_cast<EntryColumn>(section));
    // The folder column is excluded before the cast, for the same reason as in data().
    if (role == Qt::TextAlignmentRole && section < kFolderColumn
        && entryColumnIsNumeric(static_cast<EntryColumn>(section)))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Telling views that no row has children spares them the question.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
        | Qt::ItemNeverHasChildren;
}

} // namespace quillane::app
