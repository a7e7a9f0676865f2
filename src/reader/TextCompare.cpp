// SPDX-License-Identifier: Apache-2.0
#include "reader/TextCompare.h"

#include <cstdint>
#include <locale>
#include <string>

namespace quillane::reader {

namespace {

// Lenient UTF-8 decoding: a malformed byte stands for itself so that no text fails.
std::wstring widen(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
        bool wellFormed = i + extra < text.size();
        for (std::size_t k = 1; wellFormed && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            wellFormed = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!wellFormed) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(code));
        i += extra + 1;
    }
    return out;
}

} // namespace

namespace {

std::wstring lowered(std::string_view text, const std::locale &locale)
{
    std::wstring wide = widen(text);
    const auto &ctype = std::use_facet<std::ctype<wchar_t>>(locale);
    ctype.tolower(wide.data(), wide.data() + wide.size());
    return wide;
}

} // namespace

int compareCaseInsensitive(std::string_view a, std::string_view b)
{
    const std::locale locale;
    const std::wstring wa = lowered(a, locale);
    const std::wstring wb = lowered(b, locale);
    const auto &collate = std::use_facet<std::collate<wchar_t>>(locale);
    return collate.compare(wa.data(), wa.data() + wa.size(), wb.data(), wb.data() + wb.size());
}

std::wstring caseInsensitiveSortKey(std::string_view text)
{
    const std::locale locale;
    const std::wstring wide = lowered(text, locale);
    const auto &collate = std::use_facet<std::collate<wchar_t>>(locale);
    return collate.transform(wide.data(), wide.data() + wide.size());
}

} // namespace quillane::reader
