// SPDX-License-Identifier: Apache-2.0
#include "core/names/NapsNames.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// Tests how file types travel in file names: typesFromName derives a stored name and types from a
// host file name and size, while napsSuffix and parseNapsName write and read the "#" suffix
// itself. The table drives the first function, one row per test, and a separate test sends
// suffixes through the other two and back. Size matters because disk image extensions count only
// at the right length. Rows that expect nothing leave the remaining members at their defaults,
// which are not compared.
struct NameCase {
    const char *fileName;
    std::uint64_t size;
    bool typed; // false: nothing from the name (NON as before)
    const char *storedName {};
    std::uint32_t fileType {};
    std::uint32_t auxType {};
    bool diskImage {};
};

// 140 * 1024 bytes.
constexpr std::uint64_t k140K = 143360;

// A suffix has either 2 + 4 or 8 + 8 hex digits: "#ff2000" splits into 0xFF and 0x2000, and
// "#0000010000000002" into 0x100 and 2. Five or seven digits match neither form and give nothing.
// "%%" in a name stands for one "%". The 280 in the image rows is 0x0118, the same value the
// "DISK#000118i" row spells in hex.
const NameCase kNameCases[] = {
    // NuLib2's suffixes, as `nulib2 -xe` writes them: removed from the name.
    { "GAME#ff2000", 10, true, "GAME", 0xFF, 0x2000, false },
    { "NOTES#040000", 10, true, "NOTES", 0x04, 0x0000, false },
    { "Read Me#04000a.TXT", 10, true, "Read Me", 0x04, 0x000A, false }, // -ee's extension
    { "100%%#060803", 10, true, "100%", 0x06, 0x0803, false },
    { "WIDE#0000010000000002", 10, true, "WIDE", 0x100, 0x0002, false },
    { "DISK#000118i", k140K, true, "DISK", 0x00, 0x0118, true },
    { "A#B#e08002", 10, true, "A#B", 0xE0, 0x8002, false }, // the last "#" counts
    // The extension table, any case; the name stays.
    { "readme.txt", 10, true, "readme.txt", 0x04, 0x0000, false },
    { "PROG.BIN", 10, true, "PROG.BIN", 0x06, 0x0000, false },
    { "ARC.SHK", 10, true, "ARC.SHK", 0xE0, 0x8002, false },
    { "arc.sdk", 10, true, "arc.sdk", 0xE0, 0x8002, false },
    { "arc.Bxy", 10, true, "arc.Bxy", 0xE0, 0x8002, false },
    { "disk.po", k140K, true, "disk.po", 0x00, 280, true },
    { "DISK.DO", k140K, true, "DISK.DO", 0x00, 280, true },
    { "disk.dsk", k140K, true, "disk.dsk", 0x00, 280, true },
    // Nothing: images of another size, unknown names, a lone resource fork, broken suffixes.
    { "disk.po", k140K + 512, false },
    { "disk.dsk", 800 * 1024, false },
    { "picture.png", 10, false },
    { "noextension", 10, false },
    { ".txt", 10, false },
    { "GAME#ff2000r", 10, false },
    { "GAME#ff200", 10, false },
    { "GAME#ff20000", 10, false },
    { "GAME#ff2000x", 10, false },
    { "#040000", 10, false },
};

class TypesFromNameTest : public ::testing::TestWithParam<NameCase> { };

TEST_P(TypesFromNameTest, NameGivesStoredNameAndTypes)
{
    const NameCase &c = GetParam();
    const auto types = core::typesFromName(c.fileName, c.size);
    ASSERT_EQ(types.has_value(), c.typed) << c.fileName;
    // Must come before the comparisons: types is empty here, and storedName is null in these rows.
    if (!types)
        return;
    EXPECT_EQ(types->name, c.storedName);
    EXPECT_EQ(types->fileType, c.fileType);
    EXPECT_EQ(types->auxType, c.auxType);
    EXPECT_EQ(types->diskImage, c.diskImage);
}

// The tests are numbered by row position, so inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Names, TypesFromNameTest, ::testing::ValuesIn(kNameCases));

// What napsSuffix writes, parseNapsName reads back, for both widths and every fork.
TEST(NapsNamesTest, SuffixesReadBack)
{
    // 0x12345 does not fit in two digits, which forces the wide form for both numbers even though
    // the auxiliary type is just 1.
    const struct {
        std::uint32_t fileType, auxType;
        core::NapsFork fork;
        const char *suffix;
    } cases[] = {
        { 0x04, 0x0000, core::NapsFork::Data, "#040000" },
        { 0xB3, 0xDB07, core::NapsFork::Resource, "#b3db07r" },
        { 0x00, 0x0640, core::NapsFork::DiskImage, "#000640i" },
        { 0x12345, 0x1, core::NapsFork::Data, "#0001234500000001" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(core::napsSuffix(c.fileType, c.auxType, c.fork), c.suffix);
        // A letter goes in front because a suffix needs a name to belong to.
        const auto parsed = core::parseNapsName(std::string("F") + c.suffix);
        ASSERT_TRUE(parsed) << c.suffix;
        EXPECT_EQ(parsed->name, "F");
        EXPECT_EQ(parsed->fileType, c.fileType);
        EXPECT_EQ(parsed->auxType, c.auxType);
        // The resource fork is reported here, whereas typesFromName gives nothing for a name
        // ending in "r".
        EXPECT_EQ(parsed->fork, c.fork);
    }
}

} // namespace
