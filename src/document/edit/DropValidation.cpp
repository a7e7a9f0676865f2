// SPDX-License-Identifier: Apache-2.0
#include "document/edit/DropValidation.h"

#include "core/tree/BaseTreeObject.h"

namespace quillane::document::edit {

bool treeNodeIsDescendantOfNode(
    const core::BaseTreeObject *node, const core::BaseTreeObject *ancestor)
{
    for (const core::BaseTreeObject *walk = node; walk; walk = walk->parentObject()) {
        if (walk == ancestor)
            return true;
    }
    return false;
}

DropOperation validateDrop(DragOrigin origin,
    const std::vector<const core::BaseTreeObject *> &draggedNodes,
    const core::BaseTreeObject *proposedParent, int childIndex)
{
    if (childIndex == -1)
        return DropOperation::None;
    switch (origin) {
    case DragOrigin::Outside:
    case DragOrigin::OtherWindow:
        return DropOperation::Copy;
    case DragOrigin::ThisList:
        // Copying an archive's files into the same archive through the list would only make
        // duplicates under a second name; the list drags out, never in.
        return DropOperation::None;
    case DragOrigin::ThisOutline:
        break;
    }
    for (const auto *node : draggedNodes) {
        if (proposedParent && treeNodeIsDescendantOfNode(proposedParent, node))
            return DropOperation::None;
        if (proposedParent == node->parentObject())
            return DropOperation::None; // also a top-level entry dropped on the top level
    }
    return DropOperation::Move;
}

} // namespace quillane::document::edit
