// SPDX-License-Identifier: Apache-2.0
#include "core/names/StoredName.h"
#include "core/convert/MacRoman.h"

#include <gtest/gtest.h>

namespace quillane::core {
namespace {

// Tests the mapping of names to ones Mac OS Roman can write, first for a single path component and
// then for a whole record name with its separator. Each table row becomes one test, and the
// expected "changed" flag is worked out from the row by comparing its two strings. Inputs are
// std::string rather than char pointers because one of them contains a NUL byte.
struct ComponentCase {
    const char *label;
    std::string input;
    std::string stored;
};

class StoredComponentTest : public ::testing::TestWithParam<ComponentCase> { };

TEST_P(StoredComponentTest, MapsToMacRomanAndSaysWhetherItChanged)
{
    const auto &param = GetParam();
    const StoredName result = storedNameForComponent(param.input);
    EXPECT_EQ(result.name, param.stored);
    EXPECT_EQ(result.changed, param.stored != param.input);
    // Whatever comes out, Mac OS Roman can write it, and the mapping is stable.
    EXPECT_TRUE(utf8ToMacRoman(result.name).has_value()) << result.name;
    // A name that has been mapped once must pass through unchanged and unflagged, or storing it
    // again would alter it.
    EXPECT_EQ(storedNameForComponent(result.name).name, result.name);
    EXPECT_FALSE(storedNameForComponent(result.name).changed);
}

// Accents fall back step by step: U+01D8 has two, and the form with one, U+00FC, is kept; if no
// accented form exists the base letter stays, as in "sis". What has no equivalent becomes "_" per
// character, so the four-byte emoji gives one underscore, while each broken UTF-8 byte gives its
// own. Labels end up in test names, so they must be unique and use just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StoredComponentTest,
    ::testing::Values(ComponentCase { "ascii", "PRODOS", "PRODOS" },
        ComponentCase { "mac_roman_kept", "caf\u00E9\u2013\u00DF\u2122.txt",
            "caf\u00E9\u2013\u00DF\u2122.txt" },
        ComponentCase {
            "other_script", "caf\u00E9\u2013\u65E5\u672C.txt", "caf\u00E9\u2013__.txt" },
        ComponentCase { "accent_mac_roman_lacks", "\u015Fi\u0219", "sis" },
        ComponentCase { "decomposed_known", "cafe\u0301", "caf\u00E9" },
        ComponentCase { "decomposed_unknown_falls_to_base", "s\u0327a\u0323", "sa" },
        ComponentCase { "double_accent_keeps_one", "\u01D8", "\u00FC" },
        ComponentCase { "decomposed_double_accent", "u\u0308\u0301", "\u00FC" },
        ComponentCase { "letters_without_decomposition", "\u0141\u00F3d\u017A", "L\u00F3dz" },
        ComponentCase { "fullwidth", "\uFF21\uFF42\uFF43", "Abc" },
        ComponentCase { "dashes_and_fraction", "a\u2010b\u00BD", "a-b1/2" },
        ComponentCase { "emoji", "x\U0001F600y", "x_y" },
        ComponentCase { "lone_mark", "\u0301a", "_a" },
        ComponentCase { "nul", std::string("a\0b", 3), "a_b" },
        ComponentCase { "bad_utf8", "a\xFF\xC3(b", "a__(b" }, ComponentCase { "empty", "", "_" }),
    [](const auto &info) { return std::string(info.param.label); });

struct RecordCase {
    const char *label;
    std::string input;
    char separator;
    std::string stored;
};

class StoredRecordNameTest : public ::testing::TestWithParam<RecordCase> { };

TEST_P(StoredRecordNameTest, KeepsComponentsAndDropsLeadingSeparators)
{
    const auto &param = GetParam();
    const StoredName result = storedNameForRecordName(param.input, param.separator);
    EXPECT_EQ(result.name, param.stored);
    EXPECT_EQ(result.changed, param.stored != param.input);
    // front() needs a nonempty name, which holds because even an empty input yields "_".
    EXPECT_NE(result.name.front(), param.separator);
}

// Separators are dropped at the front only: "::A:B" becomes "A:B", but "A::B" keeps its empty
// middle component. A slash is ordinary text when the separator is ":".
INSTANTIATE_TEST_SUITE_P(Cases, StoredRecordNameTest,
    ::testing::Values(RecordCase { "plain", "GAMES:ZORK", ':', "GAMES:ZORK" },
        RecordCase { "leading_separator", "/USR/BIN", '/', "USR/BIN" },
        RecordCase { "several_leading", "::A:B", ':', "A:B" },
        RecordCase { "only_separators", ":::", ':', "_" }, RecordCase { "empty", "", ':', "_" },
        RecordCase { "component_mapped", "DOCS:\u65E5.TXT", ':', "DOCS:_.TXT" },
        RecordCase { "empty_component_kept", "A::B", ':', "A::B" },
        RecordCase { "other_separator_in_name", "A/B:C", ':', "A/B:C" }),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
} // namespace quillane::core
