// SPDX-License-Identifier: Apache-2.0
#include "core/convert/MacRoman.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace quillane::core {

namespace {

constexpr std::array<char16_t, 256> kMacRoman = {
#include "core/convert/MacRomanTable.inc"
};

// Code point -> byte for the upper half, sorted by code point for a binary search.
constexpr auto kReverse = [] {
    std::array<std::pair<char16_t, std::uint8_t>, 128> pairs {};
    for (std::size_t i = 0; i < 128; ++i)
        pairs[i] = { kMacRoman[128 + i], static_cast<std::uint8_t>(128 + i) };
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}();

// Characters other tools write for a Mac OS Roman byte: older forms of its mapping, and
// the Greek letters the symbols look like.
constexpr std::pair<char16_t, std::uint8_t> kAliases[] = {
    { 0x00A4, 0xDB }, // currency sign, before the euro took its place
    { 0x0394, 0xC6 }, // Greek capital delta for the increment sign
    { 0x03BC, 0xB5 }, // Greek small mu for the micro sign
    { 0x2126, 0xBD }, // ohm sign for Greek capital omega
};

std::optional<std::uint8_t> byteFor(char16_t c)
{
    const auto found = std::lower_bound(kReverse.begin(), kReverse.end(), c,
        [](const auto &pair, char16_t value) { return pair.first < value; });
    if (found != kReverse.end() && found->first == c)
        return found->second;
    for (const auto &[alias, byte] : kAliases) {
        if (alias == c)
            return byte;
    }
    return std::nullopt;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::optional<char32_t> nextUtf8CodePoint(std::string_view text, std::size_t &pos)
{
    const auto lead = static_cast<std::uint8_t>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t c;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() - pos < static_cast<std::size_t>(extra))
        return std::nullopt;
    for (int i = 0; i < extra; ++i) {
        const auto next = static_cast<std::uint8_t>(text[pos++]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    return c;
}

std::string macRomanToUtf8(std::string_view macRoman)
{
    std::string out;
    out.reserve(macRoman.size());
    for (const char byte : macRoman)
        appendUtf8(out, kMacRoman[static_cast<std::uint8_t>(byte)]);
    return out;
}

std::optional<std::string> utf8ToMacRoman(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto c = nextUtf8CodePoint(utf8, pos);
        if (!c)
            return std::nullopt;
        if (*c < 0x80) {
            out += static_cast<char>(*c);
            continue;
        }
        if (*c > 0xFFFF)
            return std::nullopt;
        const auto byte = byteFor(static_cast<char16_t>(*c));
        if (!byte)
            return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

} // namespace quillane::core
