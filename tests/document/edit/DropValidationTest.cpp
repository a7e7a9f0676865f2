// SPDX-License-Identifier: Apache-2.0
#include "document/edit/DropValidation.h"
#include "core/tree/BaseTreeObject.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quillane::document::edit;
using quillane::core::BaseTreeObject;

namespace {

// Top level: folder A (holding folder A/B, which holds file A/B/f) and file t.
class DropValidationTest : public testing::Test {
protected:
    // Builds the tree bottom up. Each raw pointer is taken before its node is moved into the
    // parent, since the unique_ptr is null afterwards.
    void SetUp() override
    {
        a = std::make_unique<BaseTreeObject>();
        a->setChildrenList(true);
        auto bNode = std::make_unique<BaseTreeObject>();
        bNode->setChildrenList(true);
        b = bNode.get();
        auto fNode = std::make_unique<BaseTreeObject>();
        fNode->setIsLeaf(true);
        f = fNode.get();
        b->insertObjectInChildrenAtIndex(std::move(fNode), 0);
        a->insertObjectInChildrenAtIndex(std::move(bNode), 0);
        t = std::make_unique<BaseTreeObject>();
        t->setIsLeaf(true);
    }

    // Index 0 stands for a position between rows, so a refusal seen through this helper comes from
    // the dragged nodes and the parent, not from the index.
    DropOperation inside(
        std::vector<const BaseTreeObject *> dragged, const BaseTreeObject *parent, int index = 0)
    {
        return validateDrop(DragOrigin::ThisOutline, dragged, parent, index);
    }

    // These own the two top-level nodes; no root object exists, and a null parent stands for the
    // top level in the tests.
    std::unique_ptr<BaseTreeObject> a, t;
    // Not owning: both nodes belong to the tree under a and stay valid only as long as it does.
    BaseTreeObject *b = nullptr, *f = nullptr;
};

TEST_F(DropValidationTest, DropOntoARowIsRefusedFromEverywhere)
{
    // Index -1 means onto the row itself. Moving f into a at index 0 is accepted further down, so
    // here the index alone causes the refusal.
    for (auto origin : { DragOrigin::ThisOutline, DragOrigin::OtherWindow, DragOrigin::Outside,
             DragOrigin::ThisList })
        EXPECT_EQ(validateDrop(origin, { f }, a.get(), -1), DropOperation::None);
}

TEST_F(DropValidationTest, OtherSourcesAreCopies)
{
    EXPECT_EQ(validateDrop(DragOrigin::Outside, {}, nullptr, 0), DropOperation::Copy);
    // f already lies in b, which would refuse a move within this outline, but a copy from another
    // window is still taken.
    EXPECT_EQ(validateDrop(DragOrigin::OtherWindow, { f }, b, 3), DropOperation::Copy);
    // The list records no entries: nothing to copy into its own archive.
    EXPECT_EQ(validateDrop(DragOrigin::ThisList, {}, a.get(), 0), DropOperation::None);
}

TEST_F(DropValidationTest, MovesThatWouldGoNowhereOrIntoThemselvesAreRefused)
{
    EXPECT_EQ(inside({ a.get() }, a.get()), DropOperation::None); // onto itself
    EXPECT_EQ(inside({ a.get() }, b), DropOperation::None); // into its own sub-folder
    EXPECT_EQ(inside({ f }, b), DropOperation::None); // into the folder it is in
    EXPECT_EQ(inside({ a.get() }, nullptr), DropOperation::None); // top level to top level
    // f alone could move to the top level, but a is there already, so the whole drag is refused.
    EXPECT_EQ(inside({ f, a.get() }, nullptr), DropOperation::None); // any one refuses all
}

TEST_F(DropValidationTest, OtherMovesAreAccepted)
{
    EXPECT_EQ(inside({ f }, a.get()), DropOperation::Move);
    EXPECT_EQ(inside({ f }, nullptr), DropOperation::Move);
    EXPECT_EQ(inside({ b }, nullptr), DropOperation::Move);
    EXPECT_EQ(inside({ t.get() }, b), DropOperation::Move);
    // An empty drag list has no node that could object, so the answer is Move.
    EXPECT_EQ(inside({}, a.get()), DropOperation::Move);
}

TEST_F(DropValidationTest, DescendantTest)
{
    EXPECT_TRUE(treeNodeIsDescendantOfNode(f, a.get()));
    // A node counts as its own descendant.
    EXPECT_TRUE(treeNodeIsDescendantOfNode(a.get(), a.get()));
    EXPECT_FALSE(treeNodeIsDescendantOfNode(a.get(), f));
    EXPECT_FALSE(treeNodeIsDescendantOfNode(t.get(), a.get()));
}

} // namespace
