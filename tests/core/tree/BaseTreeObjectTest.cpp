// SPDX-License-Identifier: Apache-2.0
#include "core/tree/BaseTreeObject.h"
#include "core/tree/TreeCoder.h"

#include <gtest/gtest.h>

using namespace quillane::core;

namespace {

// A subclass with one extra key, as the display trees add theirs.
class NamedNode : public BaseTreeObject {
public:
    // Archives identify a node by this string, so it must equal the key used in the ClassTable of
    // the TreeCoder tests.
    std::string_view className() const override { return "NamedNode"; }
    // Gives code that holds just a BaseTreeObject a blank node of the same class, ready to be
    // filled through setValueForKey.
    std::unique_ptr<BaseTreeObject> makeEmpty() const override
    {
        return std::make_unique<NamedNode>();
    }
    // Extends the inherited list instead of replacing it, so the leaf flag, children and parent
    // stay included. A new field needs an entry here and a branch in both valueForKey and
    // setValueForKey; without the entry it is not carried by copies, as nodeTitle shows.
    std::vector<std::string> keysForEncoding() const override
    {
        auto keys = BaseTreeObject::keysForEncoding();
        keys.push_back("name");
        keys.push_back("size");
        return keys;
    }
    // An empty optional means the key is unknown, which differs from a known key whose value is
    // nil.
    std::optional<TreeValue> valueForKey(std::string_view key) const override
    {
        if (key == "name")
            return TreeValue(name);
        if (key == "size")
            return TreeValue(size);
        return BaseTreeObject::valueForKey(key);
    }
    // Returns whether the value was taken. A "name" that is not a string falls through to the base
    // class, while a "size" of the wrong type is refused on the spot.
    bool setValueForKey(std::string_view key, const TreeValue &value) override
    {
        if (key == "name" && std::holds_alternative<std::string>(value)) {
            name = std::get<std::string>(value);
            return true;
        }
        if (key == "size") {
            // A number has no nil state, so the decision goes to setNilValueForKey, which the
            // NilValues test expects to refuse this key.
            if (std::holds_alternative<std::monostate>(value))
                return setNilValueForKey(key);
            // The variant must hold exactly this alternative; no conversion from other types is
            // tried.
            if (!std::holds_alternative<std::uint64_t>(value))
                return false;
            size = std::get<std::uint64_t>(value);
            return true;
        }
        return BaseTreeObject::setValueForKey(key, value);
    }
    std::string name;
    std::uint64_t size = 0;
};

// A leaf gets the flag and also loses its list, so it has no children list at all rather than an
// empty one.
std::unique_ptr<NamedNode> named(std::string name, bool leaf)
{
    auto node = std::make_unique<NamedNode>();
    node->name = std::move(name);
    node->setIsLeaf(leaf);
    if (leaf)
        node->setChildrenList(false);
    return node;
}

// folder "top" holding folder "sub" (holding leaf "x") and leaf "y".
std::unique_ptr<NamedNode> sampleTree()
{
    auto top = named("top", false);
    auto sub = named("sub", false);
    // The leaf goes in before sub is moved into top, because the local pointer is null after the
    // move.
    sub->insertObjectInChildrenAtIndex(named("x", true), 0);
    top->insertObjectInChildrenAtIndex(std::move(sub), 0);
    top->insertObjectInChildrenAtIndex(named("y", true), 1);
    return top;
}

// The cast is unchecked and the pointer is dereferenced at once. Callers must pass an index in
// range, as objectInChildrenAtIndex returns null past the end, and a tree made of NamedNode.
const NamedNode &at(const BaseTreeObject &node, std::size_t i)
{
    return static_cast<const NamedNode &>(*node.objectInChildrenAtIndex(i));
}

} // namespace

TEST(BaseTreeObject, StartsUntitledEmptyAndNotALeaf)
{
    BaseTreeObject node;
    EXPECT_EQ(node.nodeTitle(), "Untitled");
    ASSERT_NE(node.children(), nullptr);
    EXPECT_TRUE(node.children()->empty());
    EXPECT_EQ(node.parentObject(), nullptr);
    EXPECT_FALSE(node.isLeaf());
    EXPECT_EQ(node.keysForEncoding(),
        (std::vector<std::string> { "isLeaf", "children", "parentObject" }));
}

TEST(BaseTreeObject, IndexedAccessSetsParentAndDoesNothingOnALeaf)
{
    auto top = sampleTree();
    EXPECT_EQ(top->countOfChildren(), 2u);
    EXPECT_EQ(at(*top, 0).name, "sub");
    EXPECT_EQ(at(*top, 0).parentObject(), top.get());
    // The index equals the count, the first one out of range.
    EXPECT_EQ(top->objectInChildrenAtIndex(2), nullptr);

    // The old node is handed back to the caller with its parent link cleared, so it does not point
    // into a tree it has left.
    auto replaced = top->replaceObjectInChildrenAtIndex(1, named("z", true));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->parentObject(), nullptr);
    EXPECT_EQ(at(*top, 1).name, "z");
    auto removed = top->removeObjectFromChildrenAtIndex(0);
    EXPECT_EQ(static_cast<NamedNode &>(*removed).name, "sub");
    EXPECT_EQ(top->countOfChildren(), 1u);

    // On a leaf each indexed operation reports failure through its result: zero, null or false.
    auto leaf = named("leaf", true);
    EXPECT_EQ(leaf->countOfChildren(), 0u);
    EXPECT_EQ(leaf->objectInChildrenAtIndex(0), nullptr);
    EXPECT_FALSE(leaf->insertObjectInChildrenAtIndex(named("a", true), 0));
    EXPECT_EQ(leaf->removeObjectFromChildrenAtIndex(0), nullptr);
    // A leaf flag alone makes a node childless even when it still has a list.
    BaseTreeObject flagged;
    flagged.setIsLeaf(true);
    EXPECT_FALSE(flagged.insertObjectInChildrenAtIndex(std::make_unique<BaseTreeObject>(), 0));
}

TEST(BaseTreeObject, CopyIsDeepAndSharesTheParent)
{
    auto top = sampleTree();
    const BaseTreeObject *sub = top->objectInChildrenAtIndex(0);
    auto copied = sub->copy();
    ASSERT_EQ(copied->className(), "NamedNode");
    EXPECT_EQ(static_cast<NamedNode &>(*copied).name, "sub");
    // The copy refers to the original's parent but has not been inserted there; the caller owns
    // it.
    EXPECT_EQ(copied->parentObject(), top.get());
    ASSERT_EQ(copied->countOfChildren(), 1u);
    EXPECT_NE(copied->objectInChildrenAtIndex(0), sub->objectInChildrenAtIndex(0));
    EXPECT_EQ(at(*copied, 0).name, "x");
    EXPECT_TRUE(at(*copied, 0).isLeaf());
    EXPECT_FALSE(at(*copied, 0).hasChildrenList());
    // The copied grandchild belongs to the copy, not to the original.
    EXPECT_EQ(at(*copied, 0).parentObject(), copied.get());
    // nodeTitle is not among the keys, so it is not carried.
    top->setNodeTitle("Renamed");
    EXPECT_EQ(top->copy()->nodeTitle(), "Untitled");
}

TEST(BaseTreeObject, SetChildrenCopiesAndIgnoresItsOwnList)
{
    auto top = sampleTree();
    const BaseTreeObject *first = top->objectInChildrenAtIndex(0);
    // TreeNodeList holds plain pointers. Passing the node's own children in their present order
    // must leave them in place, hence the comparison by address.
    top->setChildren(
        TreeNodeList { top->objectInChildrenAtIndex(0), top->objectInChildrenAtIndex(1) });
    EXPECT_EQ(top->objectInChildrenAtIndex(0), first);

    auto other = named("other", false);
    // first still belongs to top, so other has to make its own copy instead of taking the node
    // over.
    other->setChildren(TreeNodeList { first });
    ASSERT_EQ(other->countOfChildren(), 1u);
    EXPECT_NE(other->objectInChildrenAtIndex(0), first);
    EXPECT_EQ(other->objectInChildrenAtIndex(0)->parentObject(), other.get());
    // Reordering our own children goes through copies, never through freed nodes.
    top->setChildren(
        TreeNodeList { top->objectInChildrenAtIndex(1), top->objectInChildrenAtIndex(0) });
    // The children are copies now, so the checks go by name; first must not be used from here on.
    EXPECT_EQ(at(*top, 0).name, "y");
    EXPECT_EQ(at(*top, 1).name, "sub");
}

TEST(BaseTreeObject, NilValues)
{
    NamedNode node;
    node.setIsLeaf(true);
    // Nil resets a flag to false, whereas the number below refuses nil.
    EXPECT_TRUE(node.setValueForKey("isLeaf", std::monostate {}));
    EXPECT_FALSE(node.isLeaf());
    EXPECT_FALSE(node.setValueForKey("size", std::monostate {}));
    EXPECT_FALSE(node.setValueForKey("nosuchkey", true));
    EXPECT_FALSE(node.valueForKey("nosuchkey").has_value());
    EXPECT_FALSE(node.setValueForKey("isLeaf", std::string("yes")));
}

TEST(TreeCoder, RoundTripKeepsShapeValuesAndParents)
{
    auto top = sampleTree();
    at(*top, 1);
    // The value needs more than 32 bits, so a narrower type anywhere on the way through the JSON
    // text would change it.
    static_cast<NamedNode *>(top->objectInChildrenAtIndex(1))->size = 1234567890123ULL;
    TreeArchive archive = TreeArchiver::archive(*top);
    auto text = archive.toJson();
    auto parsed = TreeArchive::fromJson(text);
    ASSERT_TRUE(parsed.has_value());
    // Maps each class name to a function that makes an empty node, which the unarchiver needs
    // because the archive holds names and values, not types.
    TreeUnarchiver::ClassTable classes { { "NamedNode",
        [] { return std::make_unique<NamedNode>(); } } };
    auto decoded = TreeUnarchiver::unarchive(*parsed, classes);
    ASSERT_NE(decoded, nullptr);
    auto &root = static_cast<NamedNode &>(*decoded);
    EXPECT_EQ(root.name, "top");
    EXPECT_EQ(root.parentObject(), nullptr);
    ASSERT_EQ(root.countOfChildren(), 2u);
    EXPECT_EQ(at(root, 0).name, "sub");
    EXPECT_EQ(at(root, 0).parentObject(), &root);
    EXPECT_EQ(at(root, 1).size, 1234567890123ULL);
    EXPECT_TRUE(at(root, 1).isLeaf());
    ASSERT_EQ(at(root, 0).countOfChildren(), 1u);
    EXPECT_EQ(at(at(root, 0), 0).name, "x");
    EXPECT_EQ(at(at(root, 0), 0).parentObject(), &at(root, 0));
}

TEST(TreeCoder, RefusesUnknownClassesAndMalformedArchives)
{
    auto top = sampleTree();
    TreeArchive archive = TreeArchiver::archive(*top);
    // With an empty table even the root's class is unknown, and the result is null rather than a
    // partial tree.
    EXPECT_EQ(TreeUnarchiver::unarchive(archive, {}), nullptr);
    TreeUnarchiver::ClassTable classes { { "NamedNode",
        [] { return std::make_unique<NamedNode>(); } } };
    TreeArchive broken = archive;
    // The sample tree has four nodes, so reference 99 leads to no object.
    broken.objects[broken.root].values["children"] = std::vector<TreeArchive::Reference> { { 99 } };
    EXPECT_EQ(TreeUnarchiver::unarchive(broken, classes), nullptr);
    // Starts again from the intact archive, so that the next failure is due to the wrong value
    // type alone.
    broken = archive;
    broken.objects[broken.root].values["isLeaf"] = std::string("no");
    EXPECT_EQ(TreeUnarchiver::unarchive(broken, classes), nullptr);
    // In order: no text, an array at the top, a missing object list, a class that is not a string,
    // and a list holding a bare number.
    for (const char *text : { "", "[]", "{\"root\":0}", "{\"root\":0,\"objects\":[{\"class\":1}]}",
             "{\"root\":0,\"objects\":[{\"class\":\"NamedNode\",\"values\":{\"x\":[1]}}]}" })
        EXPECT_FALSE(TreeArchive::fromJson(text).has_value()) << text;
}
