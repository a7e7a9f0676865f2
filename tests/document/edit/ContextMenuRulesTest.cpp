// SPDX-License-Identifier: Apache-2.0
#include "document/edit/ContextMenuRules.h"

#include <gtest/gtest.h>

using namespace quillane::document::edit;

namespace {

// Checks which context menu commands are enabled for a click, and which rows Remove then acts on.
// Each MenuCase row gives the clicked kind, whether that row is selected and the selection size;
// the parameterised test passes these to contextMenuState and compares five answers. The order of
// expected must match the commands array in the test, since the two are paired by index alone.
struct MenuCase {
    const char *what;
    ClickedKind clicked;
    bool clickedSelected;
    std::size_t selected;
    // edit attributes, more info, preview, remove, add disk image
    bool expected[5];
};

class ContextMenuRulesTest : public testing::TestWithParam<MenuCase> { };

TEST_P(ContextMenuRulesTest, EnablingTable)
{
    const auto &c = GetParam();
    // With a file clicked inside a selection of 2 only Remove stays enabled, while an unselected
    // file beside 3 selected rows enables the first four, as if nothing were selected.
    const auto state = contextMenuState(c.clicked, c.clickedSelected, c.selected);
    const ContextCommand commands[] = { ContextCommand::EditAttributes, ContextCommand::MoreInfo,
        ContextCommand::Preview, ContextCommand::Remove, ContextCommand::AddDiskImage };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(state.enabled(commands[i]), c.expected[i]) << c.what << " tag " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Rows, ContextMenuRulesTest,
    testing::Values(MenuCase { "empty space", ClickedKind::Nothing, false, 0, { 0, 0, 0, 0, 1 } },
        MenuCase {
            "empty space with a selection", ClickedKind::Nothing, false, 3, { 0, 0, 0, 0, 1 } },
        MenuCase { "a folder", ClickedKind::Folder, false, 0, { 0, 0, 0, 1, 1 } },
        MenuCase { "a selected folder alone", ClickedKind::Folder, true, 1, { 0, 0, 0, 1, 1 } },
        MenuCase { "a file", ClickedKind::File, false, 0, { 1, 1, 1, 1, 0 } },
        MenuCase { "one of several selected files", ClickedKind::File, true, 2, { 0, 0, 0, 1, 0 } },
        MenuCase {
            "one of several selected folders", ClickedKind::Folder, true, 4, { 0, 0, 0, 1, 0 } },
        MenuCase { "an unselected file beside a selection", ClickedKind::File, false, 3,
            { 1, 1, 1, 1, 0 } }));

TEST(RowsToRemoveTest, ClickedRowVersusSelection)
{
    // Row -1 means the click hit no row, so the selection is not used either.
    EXPECT_TRUE(rowsToRemove(-1, { 1, 2 }).empty());
    EXPECT_EQ(rowsToRemove(4, { 1, 2 }), std::vector<int>({ 4 }));
    // Row 2 is part of the selection, so all of it goes, in ascending order: 5, 2, 1 becomes 1, 2,
    // 5.
    EXPECT_EQ(rowsToRemove(2, { 5, 2, 1 }), std::vector<int>({ 1, 2, 5 }));
    EXPECT_EQ(rowsToRemove(0, {}), std::vector<int>({ 0 }));
}

} // namespace
