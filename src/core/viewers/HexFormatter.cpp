// SPDX-License-Identifier: Apache-2.0
#include "core/viewers/HexFormatter.h"

#include <cstdio>

namespace quillane::core {

// Converts between numbers and hexadecimal text for an input field and vets what is being typed.
// Numbers go out through hex4; text comes back through numberFromHexString, which uses the range
// function here to pick out the first run of hex digits and ignores the rest. isPartialStringValid
// is stricter than that reading: it refuses any other character. The digit set, filled once in the
// constructor, is shared by both.
std::pair<std::size_t, std::size_t> rangeOfCharactersFromSet(
    std::string_view text, std::string_view set)
{
    const std::size_t start = text.find_first_of(set);
    if (start == std::string_view::npos)
        return { std::string_view::npos, 0 };
    const std::size_t end = text.find_first_not_of(set, start);
    return { start, (end == std::string_view::npos ? text.size() : end) - start };
}

namespace {

// At least four lower-case digits, from the low 32 bits: 2049 gives "0801", 65536 gives "10000"
// and -1 gives "ffffffff".
std::string hex4(std::int64_t number)
{
    char buffer[16];
    std::snprintf(
        buffer, sizeof buffer, "%04x", static_cast<unsigned>(static_cast<std::uint32_t>(number)));
    return buffer;
}

// Expects a hex digit; anything outside the first two ranges is taken as "A" to "F".
unsigned digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

// Characters as a user counts them: UTF-8 continuation bytes do not start one.
std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

} // namespace

HexFormatter::HexFormatter()
    : hexDigitCharSet_("0123456789abcdefABCDEF")
{
}

// Text passes through unchanged, without a check that it is hexadecimal.
std::optional<std::string> HexFormatter::stringForObjectValue(const ObjectValue &value) const
{
    if (const auto *text = std::get_if<std::string>(&value))
        return *text;
    if (const auto *number = std::get_if<std::int64_t>(&value))
        return hex4(*number);
    return std::nullopt;
}

std::optional<std::string> HexFormatter::editingStringForObjectValue(const ObjectValue &value) const
{
    return stringForObjectValue(value);
}

// On failure the value is cleared, not left as it was, and no error text is set.
bool HexFormatter::getObjectValue(
    std::optional<std::uint32_t> &value, std::string_view string, std::string *) const
{
    value = numberFromHexString(string);
    return value.has_value();
}

std::optional<std::uint32_t> HexFormatter::numberFromHexString(std::string_view string) const
{
    const auto [location, length] = rangeOfCharactersFromSet(string, hexDigitCharSet_);
    if (location == std::string_view::npos)
        return std::nullopt;
    std::uint32_t sum = 0;
    // "$1F" skips the dollar sign, then goes from 1 to 0x1F.
    for (const char c : string.substr(location, length))
        sum = (sum << 4) | digitValue(c); // digits beyond eight shift out: the low 32 bits stay
    return sum;
}

bool HexFormatter::isPartialStringValid(
    std::string_view partialString, std::string *errorDescription) const
{
    // Too long is refused without a message, even if a wrong character is present too. Empty text
    // passes both tests, so the field can be cleared.
    if (characterCount(partialString) > 4)
        return false;
    if (partialString.find_first_not_of(hexDigitCharSet_) != std::string_view::npos) {
        if (errorDescription)
            *errorDescription = kNotHexMessage;
        return false;
    }
    return true;
}

} // namespace quillane::core
