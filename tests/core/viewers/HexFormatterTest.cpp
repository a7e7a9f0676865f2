// SPDX-License-Identifier: Apache-2.0
#include "core/viewers/HexFormatter.h"

#include <gtest/gtest.h>

using quillane::core::HexFormatter;
using quillane::core::rangeOfCharactersFromSet;

namespace {

// Checks the number-to-text and text-to-number halves of HexFormatter, the check it makes on each
// edit, and the digit search in rangeOfCharactersFromSet. Each test runs a table of inputs through
// a const formatter, so no state passes from one case to the next. Display and editing text must
// agree, while parsing accepts more than editing does: "$0801" parses to 0x0801, yet an edit
// containing "$" is refused.
TEST(HexFormatter, DisplaysNumbersInLowerCaseWithAtLeastFourDigits)
{
    const HexFormatter formatter;
    // Numbers are shown by their low 32 bits, padded to four digits but not cut to four: -1 gives
    // "ffffffff", and 0x100000012 loses its top bit and gives "0012".
    const std::pair<std::int64_t, const char *> cases[]
        = { { 10, "000a" }, { 0, "0000" }, { 0xFFFF, "ffff" }, { 0x1ABCD, "1abcd" },
              { 0xFFFFFFFF, "ffffffff" }, { -1, "ffffffff" }, { 0x100000000 + 0x12, "0012" } };
    for (const auto &[number, text] : cases) {
        EXPECT_EQ(formatter.stringForObjectValue(number), text) << number;
        EXPECT_EQ(formatter.editingStringForObjectValue(number), text) << number;
    }
    // Strings pass through unchanged even when they are not hexadecimal; the empty alternative
    // gives no text at all, which differs from an empty string.
    EXPECT_EQ(formatter.stringForObjectValue(std::string("12zz")), "12zz");
    EXPECT_EQ(formatter.editingStringForObjectValue(std::string("")), "");
    EXPECT_FALSE(formatter.stringForObjectValue(std::monostate {}).has_value());
    EXPECT_FALSE(formatter.editingStringForObjectValue(std::monostate {}).has_value());
}

TEST(HexFormatter, ParsesTheFirstRunOfHexDigits)
{
    const HexFormatter formatter;
    // Parsing skips to the first hex digit and stops at the next character that is not one, so
    // "12zz34" gives 0x12. A run that is too long keeps its last eight digits: "123456789" gives
    // 0x23456789.
    const std::pair<const char *, std::optional<std::uint32_t>> cases[]
        = { { "000A", 10 }, { " 1F ", 31 }, { "12zz34", 0x12 }, { "ffff", 0xFFFF },
              { "$0801", 0x0801 }, { "x-AbC-1", 0xABC }, { "123456789", 0x23456789 },
              { "", std::nullopt }, { "   ", std::nullopt }, { "zz-$", std::nullopt } };
    for (const auto &[text, number] : cases) {
        EXPECT_EQ(formatter.numberFromHexString(text), number) << text;
        // Starting from 77 shows that a failed parse clears the value, while the error text stays
        // as it was.
        std::optional<std::uint32_t> value = 77;
        std::string error = "untouched";
        EXPECT_EQ(formatter.getObjectValue(value, text, &error), number.has_value()) << text;
        EXPECT_EQ(value, number) << text;
        EXPECT_EQ(error, "untouched") << text;
    }
}

TEST(HexFormatter, ChecksEachEdit)
{
    const HexFormatter formatter;
    struct Case {
        const char *text;
        bool valid;
        const char *error;
    };
    // Length is judged before content: "aaaa" followed by a two-byte character is refused without
    // a message, as "12345" is, although it also holds bytes that are not digits.
    const Case cases[] = { { "", true, "" }, { "0", true, "" }, { "aB9f", true, "" },
        { "FFFF", true, "" }, { "12345", false, "" }, { "abcdef", false, "" },
        { "g", false, "Must be a hexdecimal value" },
        { "12 ", false, "Must be a hexdecimal value" },
        { "$12", false, "Must be a hexdecimal value" },
        { "\xC3\xA9", false, "Must be a hexdecimal value" }, { "aaaa\xC3\xA9", false, "" } };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(formatter.isPartialStringValid(c.text, &error), c.valid) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    EXPECT_FALSE(formatter.isPartialStringValid("g")); // no error place asked for
}

TEST(HexFormatter, RangeOfCharactersFromSet)
{
    const std::string_view digits = "0123456789abcdefABCDEF";
    const auto npos = std::string_view::npos;
    // No match is reported as npos with length 0, and a match covers just the first unbroken run.
    const std::tuple<const char *, std::size_t, std::size_t> cases[]
        = { { "", npos, 0 }, { "xyz", npos, 0 }, { "abc", 0, 3 }, { "  1F ", 2, 2 },
              { "12zz34", 0, 2 }, { "zz9", 2, 1 } };
    for (const auto &[text, location, length] : cases)
        EXPECT_EQ(rangeOfCharactersFromSet(text, digits), std::make_pair(location, length)) << text;
}

} // namespace
