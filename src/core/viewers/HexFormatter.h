// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quillane::core {

// Location and length of the first maximal run of characters of text that belong to set, or
// {std::string_view::npos, 0} when none does. Both are byte strings (ASCII sets).
std::pair<std::size_t, std::size_t> rangeOfCharactersFromSet(
    std::string_view text, std::string_view set);

// The rules of a hexadecimal text field (the attribute editor's auxiliary type): shows numbers
// as lower-case hex with at least four digits, lets at most four hex digits be typed, and
// reads back the first run of hex digits of the committed text. A Qt field adapts this
// (a QValidator over isPartialStringValid, display through stringForObjectValue).
class HexFormatter {
public:
    // What a field holds: nothing, text, or a number (shown by its low 32 bits).
    using ObjectValue = std::variant<std::monostate, std::string, std::int64_t>;

    HexFormatter();

    // Text unchanged; a number as "%04x" ("000a", "1ffff"); nothing for anything else.
    std::optional<std::string> stringForObjectValue(const ObjectValue &value) const;
    std::optional<std::string> editingStringForObjectValue(const ObjectValue &value) const;

    // True exactly when the text holds a hex digit; value then gets numberFromHexString.
    // Never sets errorDescription.
    bool getObjectValue(std::optional<std::uint32_t> &value, std::string_view string,
        std::string *errorDescription = nullptr) const;

    // The first run of hex digits, low 32 bits kept; nothing when the text has no hex digit.
    // " 1F " gives 31, "12zz34" gives 18.
    std::optional<std::uint32_t> numberFromHexString(std::string_view string) const;

    // Each edit: more than four characters is refused silently; a character that is not a hex
    // digit is refused with "Must be a hexdecimal value"; all else (empty text too) passes.
    bool isPartialStringValid(
        std::string_view partialString, std::string *errorDescription = nullptr) const;

    const std::string &hexDigitCharSet() const { return hexDigitCharSet_; }

    static constexpr const char *kNotHexMessage = "Must be a hexdecimal value";

private:
    std::string hexDigitCharSet_;
};

} // namespace quillane::core
