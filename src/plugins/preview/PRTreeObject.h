// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/tree/BaseTreeObject.h"
#include "plugins/preview/PRTreeRecord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillane::plugin::preview {

// One node of the page's listing tree: a file (a leaf without a children list) or a folder
// whose children stay sorted by path.
class PRTreeObject : public core::BaseTreeObject {
public:
    PRTreeObject() = default;
    explicit PRTreeObject(const PRTreeRecord &record); // initWithRecord:

    static std::unique_ptr<PRTreeObject> rootTreeObject();

    std::string_view className() const override { return "PRTreeObject"; }
    std::unique_ptr<core::BaseTreeObject> makeEmpty() const override;
    std::vector<std::string> keysForEncoding() const override;
    std::optional<core::TreeValue> valueForKey(std::string_view key) const override;
    bool setValueForKey(std::string_view key, const core::TreeValue &value) override;

    // By pathName, ignoring case, in the locale's collation.
    int compare(const PRTreeObject &other) const;
    bool addChildObject(std::unique_ptr<PRTreeObject> child);
    PRTreeObject *childDirectoryWithName(const std::string &name, bool createIfNotPresent);
    // Files the node under the root, making the folders along its path.
    static bool addToRootObject(std::unique_ptr<PRTreeObject> node, PRTreeObject &root);
    // Unsorted, for a builder that sorts once with sortChildrenDeeply().
    bool appendChild(std::unique_ptr<PRTreeObject> node)
    {
        return insertObjectInChildrenAtIndex(std::move(node), countOfChildren());
    }
    // Puts every folder's children below this node in compare() order (stable).
    void sortChildrenDeeply();

    PRTreeObject *parent() const { return static_cast<PRTreeObject *>(parentObject()); }
    PRTreeObject *child(std::size_t index) const
    {
        return static_cast<PRTreeObject *>(objectInChildrenAtIndex(index));
    }

    const std::string &pathName() const { return pathName_; }
    void setPathName(std::string value) { pathName_ = std::move(value); }
    const std::string &fileName() const { return fileName_; }
    void setFileName(std::string value) { fileName_ = std::move(value); }
    const std::string &fileTypeText() const { return fileTypeText_; }
    const std::string &creationDateTime() const { return creationDateTime_; }
    const std::string &modificationDateTime() const { return modificationDateTime_; }
    const std::string &totalSize() const { return totalSize_; }
    const std::string &nodeID() const { return nodeID_; }
    void setNodeID(std::string value) { nodeID_ = std::move(value); }
    const std::string &parentNodeID() const { return parentNodeID_; }
    void setParentNodeID(std::string value) { parentNodeID_ = std::move(value); }
    // Files carry a (possibly empty) comment; folders none.
    const std::optional<std::string> &comments() const { return comments_; }
    std::uint32_t levelNumber() const { return levelNumber_; }

private:
    std::string pathName_;
    std::string fileName_;
    std::string fileTypeText_;
    std::string creationDateTime_;
    std::string modificationDateTime_;
    std::string totalSize_;
    std::string nodeID_;
    std::string parentNodeID_;
    std::optional<std::string> comments_;
    std::uint32_t levelNumber_ = 0;
};

// Builds the listing tree from flat nodes.
struct PRTree {
    // The sorted top-level nodes, with no parent.
    static std::vector<std::unique_ptr<PRTreeObject>> buildMultipleRoots(
        std::vector<std::unique_ptr<PRTreeObject>> nodes);
};

} // namespace quillane::plugin::preview
