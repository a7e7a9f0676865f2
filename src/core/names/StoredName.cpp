// SPDX-License-Identifier: Apache-2.0
#include "core/names/StoredName.h"

#include "core/convert/MacRoman.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

namespace quillane::core {

namespace {

struct Composition {
    char32_t base;
    char32_t mark;
    char32_t composed;
};

constexpr Composition kCompositions[] = {
#define QUILLANE_STORED_NAME_COMPOSITIONS
#include "core/names/StoredNameTables.inc"
#undef QUILLANE_STORED_NAME_COMPOSITIONS
};

struct Fallback {
    char32_t codePoint;
    const char *utf8;
};

constexpr Fallback kFallbacks[] = {
#define QUILLANE_STORED_NAME_FALLBACKS
#include "core/names/StoredNameTables.inc"
#undef QUILLANE_STORED_NAME_FALLBACKS
};

constexpr char kReplacement = '_';

bool isCombiningMark(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF)
        || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF)
        || (c >= 0xFE20 && c <= 0xFE2F);
}

// Decodes one code point of well-formed UTF-8; nullopt (one byte consumed) otherwise, so that
// every bad byte becomes one replacement.
std::optional<char32_t> decode(std::string_view text, std::size_t &pos)
{
    const std::size_t start = pos;
    const auto c = nextUtf8CodePoint(text, pos);
    if (!c)
        pos = start + 1;
    return c;
}

std::string encode(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool macRomanHas(char32_t c)
{
    return c != 0 && utf8ToMacRoman(encode(c)).has_value();
}

std::optional<char32_t> compose(char32_t base, char32_t mark)
{
    const auto found = std::lower_bound(std::begin(kCompositions), std::end(kCompositions),
        std::pair { base, mark },
        [](const Composition &entry, const std::pair<char32_t, char32_t> &key) {
            return std::pair { entry.base, entry.mark } < key;
        });
    if (found != std::end(kCompositions) && found->base == base && found->mark == mark)
        return found->composed;
    return std::nullopt;
}

// The Mac OS Roman form of one character (composed already), "_" when there is none.
std::string closestForm(char32_t c)
{
    if (macRomanHas(c))
        return encode(c);
    const auto found = std::lower_bound(std::begin(kFallbacks), std::end(kFallbacks), c,
        [](const Fallback &entry, char32_t key) { return entry.codePoint < key; });
    if (found != std::end(kFallbacks) && found->codePoint == c)
        return found->utf8;
    return std::string(1, kReplacement);
}

} // namespace

StoredName storedNameForComponent(std::string_view utf8)
{
    StoredName result;
    if (utf8.empty()) {
        result.name = std::string(1, kReplacement);
        result.changed = true;
        return result;
    }
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto c = decode(utf8, pos);
        if (!c || *c == 0) {
            result.name += kReplacement;
            continue;
        }
        if (isCombiningMark(*c)) {
            // A mark with no letter before it to sit on.
            result.name += kReplacement;
            continue;
        }
        // The letter and the marks that follow it: composed as far as they go. A mark that
        // does not compose onto the letter so far is dropped, so the letter falls back to its
        // closest written form.
        char32_t letter = *c;
        for (;;) {
            std::size_t next = pos;
            if (next >= utf8.size())
                break;
            const auto mark = decode(utf8, next);
            if (!mark || !isCombiningMark(*mark))
                break;
            pos = next;
            if (const auto composed = compose(letter, *mark); composed)
                letter = *composed;
        }
        // Composition can go past Mac OS Roman ("u" + diaeresis + acute); the closest form of
        // the composed letter then keeps what it can.
        result.name += closestForm(letter);
    }
    result.changed = result.name != utf8;
    return result;
}

StoredName storedNameForRecordName(std::string_view utf8, char separator)
{
    std::string_view rest = utf8;
    while (!rest.empty() && rest.front() == separator)
        rest.remove_prefix(1);
    StoredName result;
    std::size_t start = 0;
    for (;;) {
        const auto end = rest.find(separator, start);
        const auto component = rest.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Empty components between separators are kept: NufxLib writes them back as they are.
        if (!component.empty())
            result.name += storedNameForComponent(component).name;
        if (end == std::string_view::npos)
            break;
        result.name += separator;
        start = end + 1;
    }
    if (result.name.empty())
        result.name = std::string(1, kReplacement);
    result.changed = result.name != utf8;
    return result;
}

} // namespace quillane::core
