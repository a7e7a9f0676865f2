// SPDX-License-Identifier: Apache-2.0
// base/TextOrder.h: the one lenient UTF-8 reading and case-folded order of names.
#include "base/TextOrder.h"

#include <gtest/gtest.h>

using quillane::text::compareCaseInsensitive;
using quillane::text::decodeUtf8Leniently;

// A byte that starts no valid sequence yields one wide character of its own value, and reading
// resumes at the very next byte. E2 82 before "b" thus gives U+00E2, U+0082 and "b"; the letter is
// not swallowed.
TEST(TextOrder, MalformedBytesStandForThemselves)
{
    struct Case {
        const char *why;
        std::string bytes;
        std::wstring codes;
    };
    // Some literals are split before "a" or "b" because a hex escape takes every hex digit that
    // follows: "\xFCa" would be one escape, not two characters. The cases above U+FFFF expect one
    // wchar_t per code point, so they need a wchar_t wider than 16 bits.
    const std::vector<Case> cases = {
        { "ASCII", "Az_", L"Az_" },
        { "two bytes", "\xC3\xA9", L"\u00E9" },
        { "three bytes", "\xE2\x82\xAC", L"\u20AC" },
        { "four bytes", "\xF0\x9F\x98\x80", std::wstring(1, wchar_t(0x1F600)) },
        { "the highest code point", "\xF4\x8F\xBF\xBF", std::wstring(1, wchar_t(0x10FFFF)) },
        { "F8 begins no sequence", "\xF8\x80\x80\x80", L"\u00F8\u0080\u0080\u0080" },
        { "FC begins no sequence",
            "\xFC"
            "a",
            L"\u00FC"
            "a" },
        { "FF begins no sequence", "\xFF\xBF\xBF\xBF", L"\u00FF\u00BF\u00BF\u00BF" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", L"\u00F4\u0090\u0080\u0080" },
        { "F5 is beyond U+10FFFF", "\xF5\x80\x80\x80", L"\u00F5\u0080\u0080\u0080" },
        { "overlong two bytes", "\xC0\xAF", L"\u00C0\u00AF" },
        { "overlong three bytes", "\xE0\x80\xAF", L"\u00E0\u0080\u00AF" },
        { "overlong four bytes", "\xF0\x80\x80\xAF", L"\u00F0\u0080\u0080\u00AF" },
        { "a surrogate", "\xED\xA0\x80", L"\u00ED\u00A0\u0080" },
        { "cut short at the end", "a\xE2\x82", L"a\u00E2\u0082" },
        { "cut short by ASCII",
            "\xE2\x82"
            "b",
            L"\u00E2\u0082"
            "b" },
        { "a stray continuation byte",
            "\x80"
            "a",
            L"\u0080"
            "a" },
        { "Latin-1, not UTF-8", "\xE9t\xE9", L"\u00E9t\u00E9" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(decodeUtf8Leniently(c.bytes), c.codes);
    }
}

TEST(TextOrder, ComparisonFoldsCaseAndGivesTheSign)
{
    // A fixed locale keeps the folding independent of the machine's settings.
    const std::locale classic = std::locale::classic();
    EXPECT_EQ(compareCaseInsensitive("Hello", "hELLO", classic), 0);
    EXPECT_LT(compareCaseInsensitive("a", "B", classic), 0);
    EXPECT_GT(compareCaseInsensitive("B", "a", classic), 0);
    EXPECT_LT(compareCaseInsensitive("ab", "abc", classic), 0);
    EXPECT_LT(compareCaseInsensitive("_", "a", classic), 0);
    // "_" is 5F, between "A" (41) and "a" (61). It sorts before "A" only because folding goes to
    // lower case; folding to upper case would reverse this.
    EXPECT_LT(compareCaseInsensitive("_", "A", classic), 0);
    // F8 with three continuation bytes is four code points from U+00F8, not one sequence
    // (read as one, it would be U+0000 and sort before "a").
    EXPECT_GT(compareCaseInsensitive("\xF8\x80\x80\x80", "a", classic), 0);
    // The valid pair reads as U+00E9 and the lone byte as U+00F8, so both meet on one scale of
    // code points.
    EXPECT_LT(compareCaseInsensitive("\xC3\xA9", "\xF8", classic), 0);
}
