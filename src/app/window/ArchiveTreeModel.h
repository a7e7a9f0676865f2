// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/window/EntryDetails.h"
#include "core/tree/NUTree.h"

#include <QAbstractItemModel>

#include <unordered_map>
#include <vector>

namespace quillane::app {

// The archive window's tree over the document's nodes (which the document owns). Each
// folder's children are shown sorted by fileName with a plain, case-sensitive comparison;
// that order is worked out per folder the first time the view asks for it, so a large
// archive costs nothing for folders nobody opens.
class ArchiveTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ArchiveTreeModel(QObject *parent = nullptr);

    // Where the Packed, Ratio, Format and Comment columns come from (not owned; may be null).
    void setDetails(const EntryDetails *details) { details_ = details; }

    // A header click: folders first, then by the column (sizes and dates as numbers, texts
    // ignoring case), equal ones by name. Until the first, rows keep the plain order by name.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // The top-level nodes to show (not owned), or null for an empty tree. Resets the model.
    void setRoots(core::TreeRoots *roots);
    core::TreeRoots *roots() const { return roots_; }

    // After the tree changed shape outside the model (editing). Views lose nothing but their
    // expansion, which ArchiveTreeView keeps by path.
    void beginTreeChange();
    void endTreeChange();
    // Both at once, for a change already made.
    void reload();

    core::NUTreeObject *nodeForIndex(const QModelIndex &index) const;
    QModelIndex indexForNode(const core::NUTreeObject *node, int column = 0) const;
    // The index of the entry at a path inside the archive ("A/B/" for a folder), or invalid.
    QModelIndex indexForPath(const QString &pathName) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // Children of a folder (null = the top level) in display order.
    const std::vector<core::NUTreeObject *> &sortedChildren(const core::NUTreeObject *folder) const;
    int rowOf(const core::NUTreeObject *node) const;

    // What data() gives, one step per role: a column's text or (sorting) the value it sorts
    // by, and the tool tip.
    const EntryDetails::Details &detailsOf(const core::NUTreeObject &node) const;
    QVariant columnValue(const core::NUTreeObject &node, EntryColumn column, bool sorting) const;
    QVariant toolTip(const core::NUTreeObject &node, EntryColumn column) const;

    QVariant sortValue(const core::NUTreeObject &node, int column) const;
    bool lessThan(const core::NUTreeObject *a, const core::NUTreeObject *b) const;

    core::TreeRoots *roots_ = nullptr;
    const EntryDetails *details_ = nullptr;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    mutable std::unordered_map<const core::NUTreeObject *, std::vector<core::NUTreeObject *>>
        sorted_;
    mutable std::unordered_map<const core::NUTreeObject *, int> rows_;
};

} // namespace quillane::app
