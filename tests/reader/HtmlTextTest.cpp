// SPDX-License-Identifier: Apache-2.0
#include "reader/HtmlText.h"

#include <gtest/gtest.h>

using quillane::reader::escapeHtml;
using quillane::reader::insertBreaks;

namespace {

// Checks the reader's two text helpers, insertBreaks and escapeHtml, as plain functions from
// string to string. Each table row passes its text through insertBreaks with a width of 30 and
// compares the whole result, and its name becomes the test's name. The expected strings show lines
// filled from the end of the text, with a hyphen before a break inside a word and none after a
// space. Separate tests pin the position of one break and the escaping of markup.
struct BreakCase {
    const char *name;
    std::string text;
    std::string expected;
};

class LineBreaks : public testing::TestWithParam<BreakCase> { };

TEST_P(LineBreaks, BreakAtThirtyCharacters)
{
    EXPECT_EQ(insertBreaks(GetParam().text, 30), GetParam().expected);
}

// Sixty characters show the direction of counting: two full lines of 29 stand at the end and the
// remaining 2 characters come first.
INSTANTIATE_TEST_SUITE_P(Reader, LineBreaks,
    testing::Values(BreakCase { "short", std::string(29, 'x'), std::string(29, 'x') },
        BreakCase { "thirty", "a" + std::string(29, 'x'), "a-<br>" + std::string(29, 'x') },
        BreakCase { "sixty", "a" + std::string(59, 'x'),
            "ax-<br>" + std::string(29, 'x') + "-<br>" + std::string(29, 'x') },
        BreakCase { "at a space", "The quick brown fox jumps over the lazy dog again and again",
            "The quick brown fox jumps over <br>the lazy dog again and again" },
        BreakCase { "empty", "", "" },
        // A character reference counts as one character and is never cut.
        BreakCase { "reference", std::string(28, 'x') + "&amp;" + "y",
            "x-<br>" + std::string(27, 'x') + "&amp;" + "y" },
        // Characters, not bytes: 29 two-byte letters fit on a line.
        BreakCase { "multibyte",
            [] {
                // In UTF-8 this comes to 58 bytes, so counting bytes against the width of 30 would
                // insert a break.
                std::string s;
                for (int i = 0; i < 29; ++i)
                    s += "é";
                return s;
            }(),
            [] {
                std::string s;
                for (int i = 0; i < 29; ++i)
                    s += "é";
                return s;
            }() },
        BreakCase { "carriage returns stay", "line one\rline two", "line one\rline two" }),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "at a space"
        // becomes "at_a_space".
        std::string name = info.param.name;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(LineBreaks, TheBreakAfterOverIsAtIndex31)
{
    const std::string text = "The quick brown fox jumps over the lazy dog again and again";
    ASSERT_EQ(text.size(), 59u);
    const std::string broken = insertBreaks(text, 30);
    EXPECT_EQ(broken.find("<br>"), 31u);
    // Index 32 lies inside the break found above, so the search can only find a second one.
    EXPECT_EQ(broken.find("<br>", 32), std::string::npos);
}

TEST(Escaping, MarkupCharactersBecomeReferences)
{
    // An ampersand that escaping itself adds must not be escaped again: "<" gives "&lt;" and not
    // "&amp;lt;".
    EXPECT_EQ(escapeHtml("<script>alert('x')</script> & \"q\""),
        "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
    EXPECT_EQ(escapeHtml("plain ÅÉ"), "plain ÅÉ");
}

} // namespace
