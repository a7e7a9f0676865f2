// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "plugins/preview/PRTreeObject.h"
#include "reader/PackrillArchive.h"

#include <memory>
#include <string>
#include <vector>

namespace quillane::plugin::preview {

// The preview plug-in's side of the reader: the archive's listing tree, numbered in page order,
// and the table rows made from it.
class PreviewArchive {
public:
    explicit PreviewArchive(std::unique_ptr<reader::PackrillArchive> archive);

    reader::PackrillArchive &archive() { return *archive_; }

    // Every row of the table, in page order.
    std::string preRenderedTable();
    void buildTreeTable();
    // Numbers a node by its sibling positions from the top, lists it, then its subtree.
    void depthFirst(PRTreeObject &node, const std::string &parentPrefix, std::size_t index);

    // The nodes in page order (pre-order); the tree itself is owned by roots().
    const std::vector<PRTreeObject *> &treeTableList() const { return treeTableList_; }
    const std::vector<std::unique_ptr<PRTreeObject>> &roots() const { return roots_; }

private:
    std::unique_ptr<reader::PackrillArchive> archive_;
    std::vector<std::unique_ptr<PRTreeObject>> roots_;
    std::vector<PRTreeObject *> treeTableList_;
};

} // namespace quillane::plugin::preview
