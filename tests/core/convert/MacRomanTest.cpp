// SPDX-License-Identifier: Apache-2.0
#include "core/convert/MacRoman.h"

#include <gtest/gtest.h>

#include <iconv.h>

using namespace quillane::core;

namespace {

TEST(MacRoman, DecodesSampleCharacters)
{
    const std::pair<std::string, std::string> cases[] = {
        { "HELLO.BAS", "HELLO.BAS" },
        { "\x80", "\u00C4" }, // Ä
        { "\x8E", "\u00E9" }, // é
        { "\xA5", "\u2022" }, // bullet
        { "\xCA", "\u00A0" }, // no-break space
        { "\xDB", "\u20AC" }, // euro sign (was the currency sign before Mac OS 8.5)
        { "\xDE", "\uFB01" }, // fi ligature
        { "\xF0", "\uF8FF" }, // Apple logo, private use
        { "\xFF", "\u02C7" }, // caron
        { std::string("A\0B", 3), std::string("A\0B", 3) },
        { "CAF\x83 \xA5 PI=\xB9", "CAF\u00C9 \u2022 PI=\u03C0" },
    };
    for (const auto &[mac, utf8] : cases) {
        EXPECT_EQ(macRomanToUtf8(mac), utf8);
        EXPECT_EQ(utf8ToMacRoman(utf8), mac);
    }
}

TEST(MacRoman, EveryByteRoundTrips)
{
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        const auto back = utf8ToMacRoman(macRomanToUtf8(one));
        ASSERT_TRUE(back.has_value()) << byte;
        EXPECT_EQ(*back, one) << byte;
    }
}

TEST(MacRoman, TakesTheOlderFormsOfFourCharacters)
{
    const std::pair<const char *, const char *> cases[] = {
        { "\u00A4", "\xDB" }, // currency sign, the euro's place before Mac OS 8.5
        { "\u0394", "\xC6" }, // Greek capital delta for the increment sign
        { "\u2126", "\xBD" }, // ohm sign for Greek capital omega
        { "\u03BC", "\xB5" }, // Greek small mu for the micro sign
    };
    for (const auto &[utf8, mac] : cases)
        EXPECT_EQ(utf8ToMacRoman(utf8), mac) << mac;
}

TEST(MacRoman, RefusesWhatItCannotWrite)
{
    const char *cases[] = {
        "\u0100", // A with macron: not in the set
        "\u4E2D", // CJK
        "\U0001F600", // outside the basic plane
        "\xC3", // truncated sequence
        "\xC0\x80", // overlong NUL
        "\xED\xA0\x80", // surrogate
        "\xFF",
        "caf\xC3\xA9\xE2", // good text, then a broken tail
    };
    for (const char *text : cases)
        EXPECT_FALSE(utf8ToMacRoman(text).has_value()) << text;
}

TEST(MacRoman, AgreesWithIconv)
{
    iconv_t cd = iconv_open("UTF-8", "MACINTOSH");
    if (cd == reinterpret_cast<iconv_t>(-1))
        GTEST_SKIP() << "iconv has no MACINTOSH conversion here";
    for (int byte = 0x20; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char out[8] = {};
        char *inPtr = &in;
        char *outPtr = out;
        std::size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            continue; // iconv's table has a hole here
        const std::string theirs(out, outPtr);
        const std::string ours = macRomanToUtf8(std::string(1, in));
        // iconv keeps the older mapping of three bytes: the currency sign before the euro,
        // Greek capital delta for the increment sign, and its own private-use Apple logo.
        if ((byte == 0xDB && theirs == "\u00A4") || (byte == 0xC6 && theirs == "\u0394")
            || (byte == 0xF0 && theirs == "\uE01E")) {
            // A private-use character of iconv's own is no alias of ours.
            if (byte != 0xF0) {
                EXPECT_EQ(utf8ToMacRoman(theirs), std::string(1, in)) << std::hex << byte;
            }
            continue;
        }
        EXPECT_EQ(ours, theirs) << std::hex << byte;
    }
    iconv_close(cd);
}

} // namespace
