// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/PreviewArchive.h"

#include "core/convert/FileTypeNames.h"
#include "plugins/common/DiskImageContents.h"
#include "reader/DateText.h"
#include "reader/HtmlText.h"

#include <functional>
#include <unordered_map>

namespace quillane::plugin::preview {

// Turns an archive's items into a tree of row objects and the tree into HTML table rows. Building
// goes in a fixed order: records are made from the items, joined into roots, given the files of
// disk images, and only then numbered depth first into a flat list. Rendering starts by rebuilding
// all of this, then walks the list. The roots own the nodes and the list merely points at them, so
// the list is valid only as long as those roots stay in place.
PreviewArchive::PreviewArchive(std::unique_ptr<reader::PackrillArchive> archive)
    : archive_(std::move(archive))
{
}

namespace {

// An image's files below its row: the row keeps its own columns and gets children.
void attachDiskImage(PRTreeObject &image, const std::vector<DiskImageRow> &rows)
{
    // depthFirst() stops at leaves, so the row has to lose that state for the files below it to be
    // numbered and listed.
    image.setIsLeaf(false);
    image.setChildrenList(true);
    for (const DiskImageRow &row : rows) {
        PRTreeRecord record;
        // Placed by the path below the image; names cannot hold "/" there.
        std::string relative;
        for (const std::string &component : row.components) {
            std::string name = component;
            // A slash inside a name would read as a folder boundary: the components "X" and "a/b"
            // become "X/a:b".
            for (char &c : name)
                if (c == '/')
                    c = ':';
            relative += (relative.empty() ? "" : "/") + name;
        }
        // The closing slash tells a folder's path from a file's: "X/" against "X".
        if (row.isDirectory)
            relative += '/';
        record.pathName = relative;
        record.fileTypeText = row.isDirectory ? "DIR" : core::fileTypeName(row.fileType);
        record.creationDateTime = row.creationDate ? reader::formatDate(*row.creationDate) : "";
        record.modificationDateTime
            = row.modificationDate ? reader::formatDate(*row.modificationDate) : "";
        record.totalSize = PRTreeRecord::fileSize(static_cast<std::uint32_t>(row.size));
        // Rows come a folder before its contents, so each folder is there when its files come.
        auto node = std::make_unique<PRTreeObject>(record);
        PRTreeObject::addToRootObject(std::move(node), image);
    }
}

// Searches each root's subtree depth first, a node before its children, and returns the first
// whose whole path matches, or null. With duplicate paths the earliest in page order is the one
// found.
PRTreeObject *findByPath(
    const std::vector<std::unique_ptr<PRTreeObject>> &roots, const std::string &path)
{
    std::function<PRTreeObject *(PRTreeObject &)> walk = [&](PRTreeObject &node) -> PRTreeObject * {
        if (node.pathName() == path)
            return &node;
        for (std::size_t i = 0; i < node.countOfChildren(); ++i)
            if (PRTreeObject *found = walk(*node.child(i)))
                return found;
        return nullptr;
    };
    for (const auto &root : roots)
        if (PRTreeObject *found = walk(*root))
            return found;
    return nullptr;
}

} // namespace

void PreviewArchive::buildTreeTable()
{
    std::vector<std::unique_ptr<PRTreeObject>> nodes;
    // Image contents wait here under their path, because the nodes are handed over to PRTree and
    // have to be looked up again once the tree stands.
    std::vector<std::pair<std::string, std::vector<DiskImageRow>>> images;
    if (const auto &items = archive_->items()) {
        for (const auto &item : *items) {
            const PRTreeRecord record = PRTreeRecord::initWithPackrillArchiveItem(item);
            if (auto rows = diskImageContents(*archive_, item))
                images.emplace_back(record.pathName, std::move(*rows));
            nodes.push_back(std::make_unique<PRTreeObject>(record));
        }
    }
    // The list points into the old roots, so it is emptied before they are replaced.
    treeTableList_.clear();
    roots_ = PRTree::buildMultipleRoots(std::move(nodes));
    // An image that has received its files is no longer a leaf. A second entry with the same path
    // finds that same node and is passed over, so its files are not added twice.
    for (const auto &[path, rows] : images)
        if (PRTreeObject *image = findByPath(roots_, path); image && image->isLeaf())
            attachDiskImage(*image, rows);
    for (std::size_t i = 0; i < roots_.size(); ++i)
        depthFirst(*roots_[i], "id", i);
}

// Extends the parent's ID by the node's position: the first root is "id-0", and its third child
// "id-0-2". A node's ID must be set before the recursion, since its children build on it and copy
// it as their parent ID.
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
    const auto cell = [&rows](const std::string &text) {
        rows += "<td>";
        rows += text;
        rows += "</td>\n";
    };
    for (const PRTreeObject *node : treeTableList_) {
        rows += "<tr data-tt-id=\"";
        rows += node->nodeID();
        rows += '"';
        // Top-level rows carry no parent attribute at all, rather than an empty one.
        if (node->parent()) {
            rows += " data-tt-parent-id=\"";
            rows += node->parentNodeID();
            rows += '"';
        }
        rows += ">\n";
        cell(reader::escapeHtml(node->fileName()));
        // Files carry a comment, folders none; a disk image is a file with children.
        if (node->isLeaf() || node->comments()) {
            cell(node->fileTypeText());
            cell(node->modificationDateTime());
            cell(node->totalSize());
            cell(node->comments().value_or(std::string {}));
        } else {
            // A folder's row ends after this second cell; it has none for date, size or comment.
            rows += "<td>DIR</td>\n";
        }
        rows += "</tr>\n";
    }
    return rows;
}

} // namespace quillane::plugin::preview
