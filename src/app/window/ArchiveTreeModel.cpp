// SPDX-License-Identifier: Apache-2.0
#include "app/window/ArchiveTreeModel.h"

#include "app/window/EntryColumns.h"
#include "app/window/EntryDetails.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>

namespace quillane::app {

using core::NUTreeObject;

ArchiveTreeModel::ArchiveTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

// Swaps the tree inside one model reset, so views drop every index they hold. Indexes carry raw
// node pointers, and none taken from the old roots may be used after this.
void ArchiveTreeModel::setRoots(core::TreeRoots *roots)
{
    beginResetModel();
    roots_ = roots;
    // Both caches are keyed by node address and must be emptied together: rowOf trusts rows_
    // first, and a list left in sorted_ would keep rows_ from being filled again.
    sorted_.clear();
    rows_.clear();
    if (details_)
        details_->clear();
    endResetModel();
}

// Opens a reset that endTreeChange must close, with the edits made in between. The caches still
// describe the old tree until then, so the model should not be asked for rows in the middle.
void ArchiveTreeModel::beginTreeChange()
{
    beginResetModel();
}

void ArchiveTreeModel::endTreeChange()
{
    // Renames count as changes too, since the cached order depends on names. Emptying comes before
    // endResetModel because views ask for rows again as soon as that signals.
    sorted_.clear();
    rows_.clear();
    if (details_)
        details_->clear();
    endResetModel();
}

void ArchiveTreeModel::reload()
{
    beginTreeChange();
    endTreeChange();
}

// Sorts a folder's children on first request and keeps the result, filling rows_ on the way for
// rowOf. The returned reference survives later insertions into the map, but not a clear of
// sorted_, so callers must not hold it across a sort or a reset.
const std::vector<NUTreeObject *> &ArchiveTreeModel::sortedChildren(
    const NUTreeObject *folder) const
{
    // A null folder is a valid key here: it stands for the top level.
    auto found = sorted_.find(folder);
    if (found != sorted_.end())
        return found->second;

    std::vector<NUTreeObject *> children;
    if (!folder) {
        if (roots_) {
            children.reserve(roots_->size());
            for (const auto &root : *roots_)
                children.push_back(root.get());
        }
    } else if (const auto *list = folder->children()) {
        children.reserve(list->size());
        for (const auto &child : *list)
            children.push_back(static_cast<NUTreeObject *>(child.get()));
    }
    // Ordinary literal comparison by name, until a header click asks for another order;
    // stable so equal names keep the document's order.
    if (sortColumn_ < 0)
        std::stable_sort(
            children.begin(), children.end(), [](const NUTreeObject *a, const NUTreeObject *b) {
                // Case counts in this order, so "B" comes before "a".
                return a->fileName() < b->fileName();
            });
    else
        std::stable_sort(children.begin(), children.end(),
            [this](const NUTreeObject *a, const NUTreeObject *b) { return lessThan(a, b); });
    // The reverse lookup, node to row, spares rowOf a search through the list for each parent()
    // call.
    for (std::size_t i = 0; i < children.size(); ++i)
        rows_[children[i]] = static_cast<int>(i);
    return sorted_.emplace(folder, std::move(children)).first->second;
}

namespace {
// Folders (not disk images: those are files) come before files in a sorted tree.
bool sortsAsFolder(const NUTreeObject *node)
{
    return node->hasChildrenList() && !node->isDiskImage();
}
} // namespace

// Goes through data() so that sorting uses the same values as the sort role. Row 0 is only a
// placeholder: data() reads the node and the column, and asking for the true row would call for
// the order still being worked out.
QVariant ArchiveTreeModel::sortValue(const NUTreeObject &node, int column) const
{
    return data(createIndex(0, column, const_cast<NUTreeObject *>(&node)), kSortRole);
}

// A strict ordering for one pair of siblings, as std::stable_sort requires: two nodes equal in
// everything give false both ways round.
bool ArchiveTreeModel::lessThan(const NUTreeObject *a, const NUTreeObject *b) const
{
    const bool folderA = sortsAsFolder(a), folderB = sortsAsFolder(b);
    // Decided before the sort direction is looked at, so folders stay on top in descending order
    // as well.
    if (folderA != folderB)
        return folderA;
    const QVariant left = sortValue(*a, sortColumn_), right = sortValue(*b, sortColumn_);
    int order = 0;
    // One text value is enough to compare as text; an invalid value on the other side then counts
    // as an empty string.
    if (left.typeId() == QMetaType::QString || right.typeId() == QMetaType::QString) {
        order = QString::localeAwareCompare(
            left.toString().toCaseFolded(), right.toString().toCaseFolded());
    } else {
        // A missing number becomes -1, which puts it before a real 0 in ascending order.
        const qlonglong l = left.isValid() ? left.toLongLong() : -1;
        const qlonglong r = right.isValid() ? right.toLongLong() : -1;
        order = l < r ? -1 : l > r ? 1 : 0;
    }
    // Names settle ties and follow the direction too. "README" and "readme" are equal after case
    // folding, so this exact comparison is what separates them.
    if (order == 0)
        return sortOrder_ == Qt::AscendingOrder ? a->fileName() < b->fileName()
                                                : b->fileName() < a->fileName();
    return sortOrder_ == Qt::AscendingOrder ? order < 0 : order > 0;
}

void ArchiveTreeModel::sort(int column, Qt::SortOrder order)
{
    // A negative column is ignored, so once a column has been chosen this call cannot bring back
    // the initial order by name.
    if (column < 0 || column >= kEntryColumnCount)
        return;
    // Must be sent before the persistent indexes are listed, because views and proxies may create
    // more of them in answer to it.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes (selection, current row, expansion) follow their nodes.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<NUTreeObject *, int>> nodes;
    nodes.reserve(static_cast<std::size_t>(before.size()));
    // The nodes are noted down while the old indexes are current; rows mean nothing once the order
    // changes, but the node pointers stay the same.
    for (const QModelIndex &index : before)
        nodes.emplace_back(nodeForIndex(index), index.column());
    sortColumn_ = column;
    sortOrder_ = order;
    sorted_.clear();
    rows_.clear();
    QModelIndexList after;
    after.reserve(before.size());
    // indexForNode finds the caches empty and sorts again by the new column, but only the folders
    // that hold a persistent index; the others wait until they are asked for.
    for (const auto &[node, indexColumn] : nodes)
        after << indexForNode(node, indexColumn);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Returns the node's place among its siblings, sorting them if that has not been done yet.
int ArchiveTreeModel::rowOf(const NUTreeObject *node) const
{
    auto found = rows_.find(node);
    if (found != rows_.end())
        return found->second;
    // A top-level node has no parent, and the null passed on then selects the roots.
    sortedChildren(static_cast<const NUTreeObject *>(node->parentObject()));
    found = rows_.find(node);
    return found != rows_.end() ? found->second : -1;
}

// Null for an invalid index or one from another model, whose internal pointer would not be a node
// of this tree.
NUTreeObject *ArchiveTreeModel::nodeForIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<NUTreeObject *>(index.internalPointer());
}

QModelIndex ArchiveTreeModel::indexForNode(const NUTreeObject *node, int column) const
{
    if (!node)
        return {};
    const int row = rowOf(node);
    if (row < 0)
        return {};
    return createIndex(row, column, const_cast<NUTreeObject *>(node));
}

// Walks down one level at a time, entering the child whose path is a prefix of the wanted one. For
// "A/B/" it enters "A/" at the top level, then finds "A/B/" as an exact match. It never backs out
// of a folder it has entered.
QModelIndex ArchiveTreeModel::indexForPath(const QString &pathName) const
{
    const std::string wanted = pathName.toStdString();
    QModelIndex parent;
    const NUTreeObject *folder = nullptr;
    while (true) {
        const NUTreeObject *next = nullptr;
        for (const NUTreeObject *child : sortedChildren(folder)) {
            const std::string &path = child->pathName();
            // The exact match is tried first, so a folder or disk image can itself be the result.
            if (path == wanted)
                return indexForNode(child);
            // A disk image's path has no "/" of its own: only "IMAGE/..." lies inside it.
            const bool below = wanted.compare(0, path.size(), path) == 0
                && (path.empty() || path.back() == '/'
                    || (wanted.size() > path.size() && wanted[path.size()] == '/'));
            if (!child->isLeaf() && below) {
                next = child;
                break;
            }
        }
        if (!next)
            return {};
        folder = next;
    }
}

QModelIndex ArchiveTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= kEntryColumnCount)
        return {};
    const NUTreeObject *folder = parent.isValid() ? nodeForIndex(parent) : nullptr;
    // The null check matters: sortedChildren would take a null folder for the top level and return
    // a root as the child of a foreign index.
    if (parent.isValid() && (!folder || folder->isLeaf()))
        return {};
    const auto &children = sortedChildren(folder);
    if (row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, column, children[static_cast<std::size_t>(row)]);
}

QModelIndex ArchiveTreeModel::parent(const QModelIndex &child) const
{
    const NUTreeObject *node = nodeForIndex(child);
    if (!node || !node->parentObject())
        return {};
    // The result is in column 0, the only column that has children in rowCount and hasChildren.
    return indexForNode(static_cast<const NUTreeObject *>(node->parentObject()));
}

int ArchiveTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const NUTreeObject *folder = parent.isValid() ? nodeForIndex(parent) : nullptr;
    if (parent.isValid() && (!folder || folder->isLeaf()))
        return 0;
    // Counting needs no order, so a folder is not sorted just to learn its number of rows. The
    // count has to agree with the list sortedChildren reads, or index() would refuse rows the view
    // expects.
    if (!folder)
        return roots_ ? static_cast<int>(roots_->size()) : 0;
    return static_cast<int>(folder->countOfChildren());
}

int ArchiveTreeModel::columnCount(const QModelIndex &) const
{
    return kEntryColumnCount;
}

bool ArchiveTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return roots_ && !roots_->empty();
    const NUTreeObject *node = nodeForIndex(parent);
    return parent.column() == 0 && node && !node->isLeaf() && node->countOfChildren() > 0;
}

namespace {
// Looked up once: the style builds a new icon on every call, for every painted row.
QIcon iconFor(const NUTreeObject &node)
{
    // The statics are filled on the first call, so the QApplication must exist by then, and a
    // later change of style does not reach them.
    static const QIcon damaged = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    static const QIcon image = QApplication::style()->standardIcon(QStyle::SP_DriveFDIcon);
    static const QIcon file = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    static const QIcon folder = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    // The order of the tests matters: a damaged disk image gets the warning, and an image gets the
    // drive icon whether or not it is a leaf.
    return node.isDamaged() ? damaged : node.isDiskImage() ? image : node.isLeaf() ? file : folder;
}

// An empty mirror file shows "0", while a node of size 0 inside a disk image stays blank, as do
// folders.
QString sizeText(const NUTreeObject &node)
{
    // An image is a file with contents; a volume shows its capacity.
    return node.isMirrorFile() || (node.isInsideDiskImage() && node.size() > 0)
        ? QString::number(node.size())
        : QString();
}
} // namespace

const EntryDetails::Details &ArchiveTreeModel::detailsOf(const NUTreeObject &node) const
{
    // Gives callers a valid reference when there is no details source or the node lies inside a
    // disk image.
    static const EntryDetails::Details none;
    return details_ && !node.isInsideDiskImage()
        ? details_->detailsFor(node.pathName(), node.size(), node.isMirrorFile())
        : none;
}

QVariant ArchiveTreeModel::columnValue(
    const NUTreeObject &node, EntryColumn column, bool sorting) const
{
    if (EntryDetails::isDetailsColumn(column))
        return EntryDetails::columnValue(detailsOf(node), column, sorting);
    switch (column) {
    case EntryColumn::Name:
        return displayedEntryName(node.fileName());
    case EntryColumn::Type:
        // A damaged row says so where the type would be, when its header gave none.
        if (!sorting && node.isDamaged() && node.fileTypeText().empty())
            return QCoreApplication::translate("ArchiveTreeModel", "Damaged");
        return QString::fromStdString(node.fileTypeText());
    case EntryColumn::AuxType:
        return QString::fromStdString(node.auxTypeText());
    case EntryColumn::Modified:
        return entryDateValue(node.modificationTime(), sorting, node.modificationDate());
    case EntryColumn::Created:
        return entryDateValue(node.creationTime(), sorting, node.creationDate());
    case EntryColumn::FileSystem:
        return QString::fromStdString(node.fileSystemTxt());
    case EntryColumn::Size:
        // Sorting takes the raw number even where the displayed text is blank.
        return sorting ? QVariant::fromValue<qulonglong>(node.size()) : QVariant(sizeText(node));
    case EntryColumn::Access:
        return QString::fromStdString(node.access());
    default:
        return {};
    }
}

QVariant ArchiveTreeModel::toolTip(const NUTreeObject &node, EntryColumn column) const
{
    switch (column) {
    case EntryColumn::Name:
        return node.isDamaged() ? QCoreApplication::translate("ArchiveTreeModel", "Damaged: %1")
                                      .arg(QString::fromStdString(node.damage()))
                                : QString::fromStdString(node.pathName());
    case EntryColumn::Type:
        // As nulib2 lists a disk image: its size in KiB where other records show their type.
        if (node.isDiskImage())
            return tr("Disk %1k").arg(node.size() / 1024);
        return {};
    case EntryColumn::Comment: {
        const QString &comment = detailsOf(node).comment;
        return comment.isEmpty() ? QVariant() : QVariant(comment);
    }
    default:
        return {};
    }
}

QVariant ArchiveTreeModel::data(const QModelIndex &index, int role) const
{
    const NUTreeObject *node = nodeForIndex(index);
    if (!node)
        return {};
    const auto column = static_cast<EntryColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case kSortRole:
        return columnValue(*node, column, role == kSortRole);
    case kPathNameRole:
        return QString::fromStdString(node->pathName());
    case Qt::ToolTipRole:
        return toolTip(*node, column);
    case Qt::DecorationRole:
        return column == EntryColumn::Name ? QVariant(iconFor(*node)) : QVariant();
    case Qt::TextAlignmentRole:
        return entryColumnIsNumeric(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                            : QVariant();
    default:
        return {};
    }
}

QVariant ArchiveTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kEntryColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return entryColumnTitle(static_cast<EntryColumn>(section));
    // Matches the alignment data() gives the cells, so a title stands over its numbers.
    if (role == Qt::TextAlignmentRole && entryColumnIsNumeric(static_cast<EntryColumn>(section)))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ArchiveTreeModel::flags(const QModelIndex &index) const
{
    const NUTreeObject *node = nodeForIndex(index);
    if (!node)
        return Qt::ItemIsDropEnabled; // drops on empty space land at the top level
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Nothing is dropped into a disk image: its files are read-only.
    if (!node->isLeaf() && !node->isDiskImage() && !node->isInsideDiskImage())
        flags |= Qt::ItemIsDropEnabled;
    // Agrees with rowCount and index(), which give a leaf no rows, and lets views skip asking.
    if (node->isLeaf())
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

} // namespace quillane::app
