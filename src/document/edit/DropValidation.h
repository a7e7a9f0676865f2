// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

namespace quillane::core {
class BaseTreeObject;
}

namespace quillane::document::edit {

// Where a drag comes from, as the outline that receives the drop sees it.
enum class DragOrigin {
    ThisOutline, // entries of this window: a move
    OtherWindow, // entries of another archive window: a copy from its mirror
    ThisList, // this window's flat list: it records no entries, so nothing to take
    Outside, // files from the file manager or another program
};

enum class DropOperation { None, Copy, Move };

// The outline's answer while a drag hovers. A drop onto a row (childIndex -1) is refused: drops
// go between rows into a folder. Inside one window an entry may not go into itself, one of its
// own folders, or the folder it already is in. proposedParent is nullptr for the top level.
DropOperation validateDrop(DragOrigin origin,
    const std::vector<const core::BaseTreeObject *> &draggedNodes,
    const core::BaseTreeObject *proposedParent, int childIndex);

// Whether node lies inside ancestor or is it.
bool treeNodeIsDescendantOfNode(
    const core::BaseTreeObject *node, const core::BaseTreeObject *ancestor);

} // namespace quillane::document::edit
