// SPDX-License-Identifier: Apache-2.0
#include "document/edit/ContextMenuRules.h"

#include <algorithm>

namespace quillane::document::edit {

// Decides what a click in the outline allows and which rows a removal takes. contextMenuState()
// starts with every command off and switches on those that fit the click; enabled() then looks one
// up by its tag. rowsToRemove() applies the same rule to the selection: it counts only if the
// clicked row is part of it.
bool ContextMenuState::enabled(ContextCommand command) const
{
    switch (command) {
    case ContextCommand::EditAttributes:
        return editAttributes;
    case ContextCommand::MoreInfo:
        return moreInfo;
    case ContextCommand::Preview:
        return preview;
    case ContextCommand::Remove:
        return remove;
    case ContextCommand::AddDiskImage:
        return addDiskImage;
    }
    return false;
}

ContextMenuState contextMenuState(
    ClickedKind clicked, bool clickedIsSelected, std::size_t selectedCount)
{
    ContextMenuState state;
    if (clicked == ClickedKind::Nothing) {
        state.addDiskImage = true;
        return state;
    }
    // Tested before the kind, so a folder clicked within three selected rows offers Remove alone.
    if (clickedIsSelected && selectedCount >= 2) {
        state.remove = true;
        return state;
    }
    if (clicked == ClickedKind::Folder) {
        state.remove = true;
        state.addDiskImage = true;
        return state;
    }
    state.editAttributes = state.moreInfo = state.preview = state.remove = true;
    return state;
}

std::vector<int> rowsToRemove(int clickedRow, std::vector<int> selectedRows)
{
    if (clickedRow < 0)
        return {};
    if (std::find(selectedRows.begin(), selectedRows.end(), clickedRow) == selectedRows.end())
        return { clickedRow };
    // unique() drops only neighbouring duplicates, so the sort comes first: a click on 3 with 5,
    // 3, 3 selected gives 3, 5.
    std::sort(selectedRows.begin(), selectedRows.end());
    selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
    return selectedRows;
}

} // namespace quillane::document::edit
