// SPDX-License-Identifier: Apache-2.0
#include "core/viewers/AppleSoft.h"

#include "core/resources/Resources.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using quillane::core::AppleSoft;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct ListingCase {
    const char *name;
    Bytes image;
    // The line number stands between spaces and a token brings a space on both sides, hence the
    // two spaces in " 10  PRINT ".
    std::string listing;
};

// Googletest finds this by the argument's type, so it has to stay in the namespace of ListingCase.
// Without it the parameter would be printed as raw bytes.
void PrintTo(const ListingCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppleSoftListing : public testing::TestWithParam<ListingCase> { };

// Good and broken images share this body, since a broken link is no failure: the line holding it
// is still listed and the listing ends there. A link back to a line already listed ends it too, so
// a loop of two lines gives each once.
TEST_P(AppleSoftListing, ListsWithTheShippedTable)
{
    const auto listing = AppleSoft::generateListing(GetParam().image);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(*listing, GetParam().listing);
}

// Line images are laid out for $0801: a line at buffer position p has address $0801 + p.
INSTANTIATE_TEST_SUITE_P(Programs, AppleSoftListing,
    testing::Values(ListingCase { "print_line",
                        { 0x0B, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22, 0x00, 0x00, 0x00 },
                        " 10  PRINT \"HI\"\n" },
        ListingCase { "first_link_zero_is_empty_text", { 0x00, 0x00, 0x0A, 0x00, 0xBA, 0x00 }, "" },
        ListingCase { "empty_body", { 0x06, 0x08, 0x0A, 0x00, 0x00, 0x00, 0x00 }, " 10 \n" },
        ListingCase {
            "line_number_is_unsigned", { 0x06, 0x08, 0xFF, 0xFF, 0x00, 0x00, 0x00 }, " 65535 \n" },
        ListingCase { "two_tokens_and_a_trailing_token",
            { 0x08, 0x08, 0x14, 0x00, 0x97, 0xBA, 0x00, 0x00, 0x00 }, " 20  HOME  PRINT \n" },
        ListingCase { "unknown_token_prints_error_and_the_line_goes_on",
            { 0x0A, 0x08, 0x1E, 0x00, 0xEB, 0x41, 0xFF, 0x42, 0x00, 0x00, 0x00 },
            " 30  ERROR A ERROR B\n" },
        ListingCase { "literals_pass_through_untranslated",
            { 0x0A, 0x08, 0x01, 0x00, 0x61, 0x07, 0x3A, 0x7F, 0x00, 0x00, 0x00 },
            " 1 a\x07:\x7F\n" },
        ListingCase { "keywords_at_their_decimal_keys",
            { 0x09, 0x08, 0x05, 0x00, 0x80, 0xB2, 0xEA, 0x00, 0x00, 0x00 },
            " 5  END  REM  MID$ \n" },
        // The first line links to $080C, past four junk bytes that are never listed.
        ListingCase { "links_are_followed_not_the_byte_order",
            { 0x0B, 0x08, 0x01, 0x00, 0x41, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00 },
            " 1 A\n" }));

// Images that break the chain: the listing ends there with what it produced.
INSTANTIATE_TEST_SUITE_P(BadInput, AppleSoftListing,
    testing::Values(ListingCase { "empty_buffer", {}, "" },
        ListingCase { "shorter_than_a_line_head", { 0x05, 0x08, 0x0A }, "" },
        ListingCase { "link_below_0801", { 0x00, 0x02, 0x0A, 0x00, 0x41, 0x00 }, " 10 A\n" },
        // Just below the load address: a link there would be a position before the image's
        // first byte. A second line follows so that stepping anywhere would show.
        ListingCase { "link_07FE_just_below_0801",
            { 0xFE, 0x07, 0x0A, 0x00, 0x41, 0x00, 0x00, 0x00, 0x14, 0x00, 0x42, 0x00 }, " 10 A\n" },
        ListingCase { "link_07FF_just_below_0801",
            { 0xFF, 0x07, 0x0A, 0x00, 0x41, 0x00, 0x00, 0x00, 0x14, 0x00, 0x42, 0x00 }, " 10 A\n" },
        ListingCase { "link_0800_just_below_0801",
            { 0x00, 0x08, 0x0A, 0x00, 0x41, 0x00, 0x00, 0x00, 0x14, 0x00, 0x42, 0x00 }, " 10 A\n" },
        ListingCase { "link_beyond_the_buffer", { 0x00, 0x90, 0x0A, 0x00, 0x41, 0x00 }, " 10 A\n" },
        ListingCase { "next_line_too_near_the_end",
            { 0x07, 0x08, 0x0A, 0x00, 0x41, 0x00, 0x00, 0x01, 0x02 }, " 10 A\n" },
        ListingCase { "body_without_its_zero", { 0x00, 0x90, 0x0A, 0x00, 0x41, 0x42 }, " 10 AB\n" },
        ListingCase { "link_to_itself", { 0x01, 0x08, 0x0A, 0x00, 0x41, 0x00 }, " 10 A\n" },
        ListingCase { "two_lines_in_a_loop",
            { 0x07, 0x08, 0x0A, 0x00, 0x41, 0x00, 0x01, 0x08, 0x14, 0x00, 0x42, 0x00 },
            " 10 A\n 20 B\n" }));

TEST(AppleSoft, MissingTokenTableGivesNothing)
{
    const Bytes image { 0x06, 0x08, 0x0A, 0x00, 0x00, 0x00, 0x00 };
    EXPECT_FALSE(AppleSoft::generateListing(image, std::nullopt).has_value());
}

// A table that is present but unusable differs from a missing one: the listing is still produced,
// and the text between the tokens is unaffected.
TEST(AppleSoft, UnreadableTokenTablePrintsEveryTokenAsError)
{
    const Bytes image { 0x09, 0x08, 0x0A, 0x00, 0xBA, 0x41, 0xB2, 0x00, 0x00, 0x00 };
    // Text that is no JSON, JSON that is no object, and an object whose entry for BA (186) is a
    // number instead of a string.
    for (const std::string table : { "not json", "[1, 2, 3]", "{\"186\": 7}" }) {
        const auto bytes
            = std::span(reinterpret_cast<const unsigned char *>(table.data()), table.size());
        const auto listing = AppleSoft::generateListing(image, bytes);
        ASSERT_TRUE(listing.has_value()) << table;
        EXPECT_EQ(*listing, " 10  ERROR A ERROR \n") << table;
    }
}

TEST(AppleSoft, ShippedTableHoldsEveryApplesoftToken)
{
    const auto resource = quillane::resources::find("AppleSoft");
    ASSERT_TRUE(resource.has_value());
    const auto table = nlohmann::json::parse(resource->begin(), resource->end());
    ASSERT_TRUE(table.is_object());
    // Tokens run from 80 to EA, which makes 107 entries. With each of them found below, the equal
    // count also rules out extra keys.
    EXPECT_EQ(table.size(), 0xEB - 0x80u);
    // Keys are decimal strings, so BA is looked up as "186". The contains check comes first
    // because operator[] on a const object needs an existing key.
    for (unsigned token = 0x80; token <= 0xEA; ++token)
        EXPECT_TRUE(
            table.contains(std::to_string(token)) && table[std::to_string(token)].is_string())
            << token;
    // Keywords stand in the table without outer spaces, so those in the listings come from the
    // lister. Punctuation such as the "(" of "TAB(" belongs to the token.
    const std::pair<unsigned, const char *> known[] = { { 128, "END" }, { 138, "PR#" },
        { 146, "HCOLOR=" }, { 163, "HIMEM:" }, { 175, "&" }, { 186, "PRINT" }, { 192, "TAB(" },
        { 200, "+" }, { 208, "=" }, { 215, "SCRN(" }, { 228, "STR$" }, { 234, "MID$" } };
    for (const auto &[token, keyword] : known)
        EXPECT_EQ(table[std::to_string(token)], keyword) << token;
}

} // namespace
