// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillane::core {

class BaseTreeObject;
class TreeArchiver;
class TreeUnarchiver;

// A list of nodes handed to setChildren: the setter copies them, it never takes them.
using TreeNodeList = std::vector<const BaseTreeObject *>;

// What a key reads or sets. std::monostate is "none" (nil); a parent is a reference that is never
// owned; a children value is a list of nodes to copy. Numbers of every width travel as uint64.
using TreeValue = std::variant<std::monostate, bool, std::uint64_t, std::string, BaseTreeObject *,
    TreeNodeList>;

// A generic tree node: a title, an owned ordered list of children (absent for nodes that can
// never have any), a parent that is not owned, and a leaf flag. Subclasses add fields and name
// them in keysForEncoding(); copying and coding go through that list of keys only.
class BaseTreeObject {
public:
    BaseTreeObject();
    virtual ~BaseTreeObject();
    BaseTreeObject(const BaseTreeObject &) = delete;
    BaseTreeObject &operator=(const BaseTreeObject &) = delete;

    // Class name written into an archive, and a fresh default node of the same class.
    virtual std::string_view className() const { return "BaseTreeObject"; }
    virtual std::unique_ptr<BaseTreeObject> makeEmpty() const;

    const std::string &nodeTitle() const { return nodeTitle_; }
    void setNodeTitle(std::string title) { nodeTitle_ = std::move(title); }
    BaseTreeObject *parentObject() const { return parentObject_; }
    void setParentObject(BaseTreeObject *parent) { parentObject_ = parent; }
    bool isLeaf() const { return isLeaf_; }
    void setIsLeaf(bool leaf) { isLeaf_ = leaf; }

    // The children, or nullptr when this node has no children list.
    const std::vector<std::unique_ptr<BaseTreeObject>> *children() const;
    bool hasChildrenList() const { return children_.has_value(); }
    // Stores deep copies of the given nodes (nothing happens when the list is this node's own).
    // The copies' parent is this node.
    void setChildren(const TreeNodeList &nodes);
    // No children list at all (nullptr) versus an empty one.
    void setChildrenList(bool present);

    std::size_t countOfChildren() const;
    BaseTreeObject *objectInChildrenAtIndex(std::size_t index) const;
    // Take ownership of the node and set its parent; false on a leaf or past the end.
    bool insertObjectInChildrenAtIndex(std::unique_ptr<BaseTreeObject> node, std::size_t index);
    // Hands the removed node back so a caller can move it elsewhere; empty on a leaf.
    std::unique_ptr<BaseTreeObject> removeObjectFromChildrenAtIndex(std::size_t index);
    std::unique_ptr<BaseTreeObject> replaceObjectInChildrenAtIndex(
        std::size_t index, std::unique_ptr<BaseTreeObject> node);

    virtual std::vector<std::string> keysForEncoding() const;
    // nullopt for a key this class does not know.
    virtual std::optional<TreeValue> valueForKey(std::string_view key) const;
    // false when the key is unknown or the value has the wrong kind.
    virtual bool setValueForKey(std::string_view key, const TreeValue &value);
    // A none given to a scalar key: "isLeaf" becomes false, every other key is refused.
    virtual bool setNilValueForKey(std::string_view key);

    // A new node of the same class that received this node's value for every key: children are
    // copied deeply, the parent reference is shared.
    std::unique_ptr<BaseTreeObject> copy() const;

    void encodeWithCoder(TreeArchiver &coder) const;
    bool initWithCoder(TreeUnarchiver &coder);

protected:
    bool isChildless() const { return isLeaf_ || !children_; }
    std::vector<std::unique_ptr<BaseTreeObject>> &mutableChildren() { return *children_; }

private:
    std::string nodeTitle_ = "Untitled";
    std::optional<std::vector<std::unique_ptr<BaseTreeObject>>> children_;
    BaseTreeObject *parentObject_ = nullptr;
    bool isLeaf_ = false;
};

} // namespace quillane::core
