// SPDX-License-Identifier: Apache-2.0
#pragma once

// The one order of names, shared by the window's tree and the plug-ins' listings: UTF-8 read
// leniently, case folded and collated by the global C++ locale.
#include <cstddef>
#include <locale>
#include <string>
#include <string_view>

namespace quillane::text {

// UTF-8 to code points. A byte that does not begin a well-formed sequence (a stray continuation
// byte, C0, C1, F5-FF, an overlong form, a surrogate, a sequence cut short) stands for itself,
// as its Latin-1 code point, so every text still has a key and no two texts share one.
inline std::wstring decodeUtf8Leniently(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t code = lead;
        // The lowest second byte that keeps the form shortest and below U+10FFFF, the highest
        // that keeps it below the surrogates and below U+110000.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        bool wellFormed = lead < 0x80 || (extra > 0 && i + extra < text.size());
        for (std::size_t k = 1; wellFormed && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            wellFormed = k == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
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

// The text decoded and lower-cased by `locale`.
inline std::wstring foldedCase(std::string_view text, const std::locale &locale)
{
    std::wstring wide = decodeUtf8Leniently(text);
    const auto &ctype = std::use_facet<std::ctype<wchar_t>>(locale);
    ctype.tolower(wide.data(), wide.data() + wide.size());
    return wide;
}

// Compares two UTF-8 texts ignoring case by the collation of `locale`: <0, 0 or >0.
inline int compareCaseInsensitive(
    std::string_view a, std::string_view b, const std::locale &locale = std::locale())
{
    const std::wstring wa = foldedCase(a, locale);
    const std::wstring wb = foldedCase(b, locale);
    const auto &collate = std::use_facet<std::collate<wchar_t>>(locale);
    return collate.compare(wa.data(), wa.data() + wa.size(), wb.data(), wb.data() + wb.size());
}

// A key whose plain order is compareCaseInsensitive's, for sorting many texts, each made once.
inline std::wstring caseInsensitiveSortKey(
    std::string_view text, const std::locale &locale = std::locale())
{
    const std::wstring wide = foldedCase(text, locale);
    const auto &collate = std::use_facet<std::collate<wchar_t>>(locale);
    return collate.transform(wide.data(), wide.data() + wide.size());
}

} // namespace quillane::text
