// SPDX-License-Identifier: Apache-2.0
#include "core/tree/BaseTreeObject.h"

#include "core/tree/TreeCoder.h"

#include <utility>

namespace quillane::core {

// Holds an owned list of child nodes and gives access to its fields by key, on which copying and
// archiving are built. copy, encodeWithCoder and initWithCoder walk keysForEncoding and pass
// values through valueForKey and setValueForKey, so a subclass joins in by extending those and
// makeEmpty. setChildren stores copies, while insert and replace take the node itself, and all
// three point its parent here. A new node starts with an empty list, which is not the same as
// having none.
BaseTreeObject::BaseTreeObject()
    : children_(std::in_place)
{
}

BaseTreeObject::~BaseTreeObject() = default;

std::unique_ptr<BaseTreeObject> BaseTreeObject::makeEmpty() const
{
    return std::make_unique<BaseTreeObject>();
}

const std::vector<std::unique_ptr<BaseTreeObject>> *BaseTreeObject::children() const
{
    return children_ ? &*children_ : nullptr;
}

void BaseTreeObject::setChildren(const TreeNodeList &nodes)
{
    // Matches by pointer and position. Handing a node its own list back thus keeps the children
    // alive and pointers to them valid; the same nodes in another order are copied.
    if (children_ && nodes.size() == children_->size()) {
        bool same = true;
        for (std::size_t i = 0; i < nodes.size() && same; ++i)
            same = nodes[i] == (*children_)[i].get();
        if (same)
            return;
    }
    // Copy first: the given nodes may be our own children.
    std::vector<std::unique_ptr<BaseTreeObject>> copies;
    copies.reserve(nodes.size());
    for (const BaseTreeObject *node : nodes) {
        // Null entries are dropped, so the stored list can be shorter than the given one.
        if (!node)
            continue;
        auto copied = node->copy();
        // A copied child pointing at the original's parent would dangle once that goes.
        copied->parentObject_ = this;
        copies.push_back(std::move(copied));
    }
    // Destroys the old children, so pointers taken to them earlier end here. An empty input leaves
    // an empty list, even where there was none.
    children_ = std::move(copies);
}

void BaseTreeObject::setChildrenList(bool present)
{
    // An existing list is kept with its nodes; turning the list off destroys them.
    if (present && !children_)
        children_.emplace();
    else if (!present)
        children_.reset();
}

std::size_t BaseTreeObject::countOfChildren() const
{
    // A leaf answers 0 even when its list holds nodes.
    return isChildless() ? 0 : children_->size();
}

BaseTreeObject *BaseTreeObject::objectInChildrenAtIndex(std::size_t index) const
{
    if (isChildless() || index >= children_->size())
        return nullptr;
    return (*children_)[index].get();
}

bool BaseTreeObject::insertObjectInChildrenAtIndex(
    std::unique_ptr<BaseTreeObject> node, std::size_t index)
{
    // An index equal to the count appends. A refused node is destroyed on return, since the
    // parameter owns it.
    if (isChildless() || !node || index > children_->size())
        return false;
    node->parentObject_ = this;
    children_->insert(children_->begin() + static_cast<std::ptrdiff_t>(index), std::move(node));
    return true;
}

std::unique_ptr<BaseTreeObject> BaseTreeObject::removeObjectFromChildrenAtIndex(std::size_t index)
{
    if (isChildless() || index >= children_->size())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the node.
    auto node = std::move((*children_)[index]);
    children_->erase(children_->begin() + static_cast<std::ptrdiff_t>(index));
    node->parentObject_ = nullptr;
    return node;
}

std::unique_ptr<BaseTreeObject> BaseTreeObject::replaceObjectInChildrenAtIndex(
    std::size_t index, std::unique_ptr<BaseTreeObject> node)
{
    if (isChildless() || !node || index >= children_->size())
        return nullptr;
    node->parentObject_ = this;
    auto old = std::exchange((*children_)[index], std::move(node));
    old->parentObject_ = nullptr;
    return old;
}

std::vector<std::string> BaseTreeObject::keysForEncoding() const
{
    return { "isLeaf", "children", "parentObject" };
}

std::optional<TreeValue> BaseTreeObject::valueForKey(std::string_view key) const
{
    if (key == "isLeaf")
        return TreeValue(isLeaf_);
    if (key == "nodeTitle")
        return TreeValue(nodeTitle_);
    // A null parent is reported as none rather than as a null pointer, a form setValueForKey also
    // takes as no parent.
    if (key == "parentObject")
        return parentObject_ ? TreeValue(parentObject_) : TreeValue(std::monostate {});
    if (key == "children") {
        if (!children_)
            return TreeValue(std::monostate {});
        TreeNodeList list;
        list.reserve(children_->size());
        for (const auto &child : *children_)
            list.push_back(child.get());
        return TreeValue(std::move(list));
    }
    return std::nullopt;
}

bool BaseTreeObject::setValueForKey(std::string_view key, const TreeValue &value)
{
    if (key == "isLeaf") {
        // Goes through the virtual call, so a subclass can decide what none means for this key.
        if (std::holds_alternative<std::monostate>(value))
            return setNilValueForKey(key);
        if (const bool *flag = std::get_if<bool>(&value)) {
            isLeaf_ = *flag;
            return true;
        }
        return false;
    }
    if (key == "nodeTitle") {
        if (std::holds_alternative<std::monostate>(value)) {
            nodeTitle_.clear();
            return true;
        }
        if (const auto *text = std::get_if<std::string>(&value)) {
            nodeTitle_ = *text;
            return true;
        }
        return false;
    }
    if (key == "parentObject") {
        if (std::holds_alternative<std::monostate>(value)) {
            parentObject_ = nullptr;
            return true;
        }
        if (auto *const *parent = std::get_if<BaseTreeObject *>(&value)) {
            parentObject_ = *parent;
            return true;
        }
        return false;
    }
    if (key == "children") {
        if (std::holds_alternative<std::monostate>(value)) {
            children_.reset();
            return true;
        }
        if (const auto *list = std::get_if<TreeNodeList>(&value)) {
            setChildren(*list);
            return true;
        }
        return false;
    }
    return false;
}

bool BaseTreeObject::setNilValueForKey(std::string_view key)
{
    if (key == "isLeaf") {
        isLeaf_ = false;
        return true;
    }
    return false;
}

std::unique_ptr<BaseTreeObject> BaseTreeObject::copy() const
{
    // makeEmpty is virtual, so a subclass can supply a node that accepts its own keys. The
    // children key makes setChildren copy each child in turn, which repeats this down the tree.
    auto node = makeEmpty();
    for (const std::string &key : keysForEncoding()) {
        if (auto value = valueForKey(key))
            node->setValueForKey(key, *value);
    }
    return node;
}

void BaseTreeObject::encodeWithCoder(TreeArchiver &coder) const
{
    for (const std::string &key : keysForEncoding()) {
        if (auto value = valueForKey(key))
            coder.encodeObject(*value, key);
    }
}

bool BaseTreeObject::initWithCoder(TreeUnarchiver &coder)
{
    for (const std::string &key : keysForEncoding()) {
        auto value = coder.decodeObjectForKey(key);
        if (!value)
            continue; // not in the archive: keep the default
        // Stops at the first refused value; keys handled before it keep what was decoded.
        if (!setValueForKey(key, *value))
            return false;
    }
    return true;
}

} // namespace quillane::core
