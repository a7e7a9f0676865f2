// SPDX-License-Identifier: Apache-2.0
#include "core/convert/FileTypeNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace quillane::core;

namespace {

// Checks the three-character names of file types, first through fileTypeName and then in the table
// gFileTypeNames itself. The cases mix named types, types shown as a dollar sign and two hex
// digits, and values from 0x100 up, which lie past the table and give three question marks.
TEST(FileTypeNames, NamedAndNumberedTypes)
{
    const std::pair<std::uint32_t, const char *> cases[] = {
        { 0x00, "NON" },
        { 0x04, "TXT" },
        { 0x06, "BIN" },
        { 0x0D, "$0D" },
        { 0x0F, "DIR" },
        { 0x17, "$17" },
        { 0x29, "3SD" },
        { 0x2E, "P8C" },
        { 0xA0, "WP " },
        { 0xB3, "S16" },
        { 0xBE, "$BE" },
        { 0xE0, "LBR" },
        { 0xF9, "OS " },
        { 0xFC, "BAS" },
        { 0xFF, "SYS" },
        { 0x100, "???" },
        { 0x1FF, "???" },
        { 0xFFFFFFFF, "???" },
    };
    for (const auto &[type, name] : cases)
        EXPECT_EQ(fileTypeName(type), name) << type;
}

TEST(FileTypeNames, TableHolds103NamesAndNumbersForTheRest)
{
    int named = 0;
    std::set<std::string> seen;
    for (int type = 0; type < 256; ++type) {
        const char *name = gFileTypeNames[type];
        ASSERT_EQ(std::strlen(name), 3u) << type;
        EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
        if (name[0] == '$') {
            char number[4];
            // Type 0x0D must give $0D, so a numbered entry in the wrong slot fails here. The four
            // bytes hold three characters and the terminator.
            std::snprintf(number, sizeof number, "$%02X", type);
            EXPECT_STREQ(name, number);
        } else {
            ++named;
        }
    }
    EXPECT_EQ(named, 103);
}

} // namespace
