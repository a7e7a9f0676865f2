#include "plugins/preview/PreviewArchive.h"

#include "reader/HtmlText.h"

namespace quillane::plugin::preview {

PreviewArchive::PreviewArchive(std::unique_ptr<reader::PackrillArchive> archive)
    : archive_(std::move(archive))
{
}

void PreviewArchive::buildTreeTable()
{
    std::vector<std::unique_ptr<PRTreeObject>> nodes;
    if (const auto &items = archive_->items()) {
        for (const auto &item : *items)
            nodes.push_back(
                std::make_unique<PRTreeObject>(PRTreeRecord::initWithPackrillArchiveItem(item)));
    }
    treeTableList_.clear();
    roots_ = PRTree::buildMultipleRoots(std::move(nodes));
    for (std::size_t i = 0; i < roots_.size(); ++i)
        depthFirst(*roots_[i], "id", i);
}

void PreviewArchive::depthFirst(
    PRTreeObject &node, const std::string &parentPrefix, std::size_t index)
{
    node.setNodeID(parentPrefix + "-" + std::to_string(index));
    node.setParentNodeID(node.parent() ? node.parent()->nodeID() : std::string {});
    treeTableList_.push_back(&node);
    if (node.isLeaf())
        return;
    for (std::size_t i = 0; i < node.countOfChildren(); ++i)
        depthFirst(*node.child(i), node.nodeID(), i);
}

std::string PreviewArchive::preRenderedTable()
{
    buildTreeTable();
    std::string rows;
    for (const PRTreeObject *node : treeTableList_) {
        const std::string name = reader::escapeHtml(node->fileName());
        rows += "<tr data-tt-id=\"" + node->nodeID() + "\"";
        if (node->parent())
            rows += " data-tt-parent-id=\"" + node->parentNodeID() + "\"";
        rows += ">\n<td>" + name + "</td>\n";
        if (node->isLeaf()) {
            rows += "<td>" + node->fileTypeText() + "</td>\n";
            rows += "<td>" + node->modificationDateTime() + "</td>\n";
            rows += "<td>" + node->totalSize() + "</td>\n";
            rows += "<td>" + node->comments().value_or(std::string {}) + "</td>\n";
        } else {
            rows += "<td>DIR</td>\n";
        }
        rows += "</tr>\n";
    }
    return rows;
}

} // namespace quillane::plugin::preview
