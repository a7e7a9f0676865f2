// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <vector>

namespace quillane::document::edit {

// The outline's context commands by tag.
enum class ContextCommand {
    EditAttributes = 1,
    MoreInfo = 2,
    Preview = 3,
    Remove = 4,
    AddDiskImage = 5,
};

enum class ClickedKind { Nothing, File, Folder };

struct ContextMenuState {
    bool editAttributes = false;
    bool moreInfo = false;
    bool preview = false;
    bool remove = false;
    bool addDiskImage = false;

    bool enabled(ContextCommand command) const;
};

// Each time the menu opens: what the clicked row (and the selection it may be part of) allows.
ContextMenuState contextMenuState(
    ClickedKind clicked, bool clickedIsSelected, std::size_t selectedCount);

// The rows a removal takes: the whole selection when the clicked row is part of it, else the
// clicked row alone; none when nothing was clicked. Ascending.
std::vector<int> rowsToRemove(int clickedRow, std::vector<int> selectedRows);

} // namespace quillane::document::edit
