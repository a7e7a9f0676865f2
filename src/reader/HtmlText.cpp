// SPDX-License-Identifier: Apache-2.0
#include "reader/HtmlText.h"

#include <vector>

namespace quillane::reader {

// Prepares text for HTML in two steps: escapeHtml replaces the markup characters, and insertBreaks
// then adds line breaks to the escaped text. The order matters, since escaping afterwards would
// turn the breaks into visible text. characters cuts the text into pieces first, so a break falls
// between them.
std::string escapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

bool isReferenceCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// The text cut into characters: one UTF-8 sequence each, or a whole "&name;" reference.
std::vector<std::string> characters(std::string_view text)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        if (text[i] == '&') {
            std::size_t end = i + 1;
            // Takes at most 11 characters after the ampersand; without a semicolon next, the
            // ampersand stands alone as one piece.
            while (end < text.size() && end - i < 12 && isReferenceCharacter(text[end]))
                ++end;
            if (end < text.size() && text[end] == ';' && end > i + 1)
                length = end - i + 1;
        } else {
            const auto lead = static_cast<unsigned char>(text[i]);
            // A lead byte takes up to three continuation bytes with it; a stray continuation byte
            // becomes a piece of its own.
            if (lead >= 0xC0) {
                while (i + length < text.size()
                    && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80 && length < 4)
                    ++length;
            }
        }
        out.emplace_back(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace

std::string insertBreaks(std::string_view text, std::size_t lineSize)
{
    std::vector<std::string> m = characters(text);
    std::size_t b = m.size();
    std::size_t count = 0;
    std::size_t mark = 0;
    while (b > 0) {
        // Remembers the position after the space, which therefore stays at the end of the upper
        // line.
        if (m[b - 1] == " ")
            mark = b;
        ++count;
        if (count < lineSize) {
            --b;
        } else if (mark != 0) {
            // Insertions happen at or after b, so the pieces still to be visited keep their
            // indexes. With lineSize 3, "ab cd" becomes "ab <br>cd".
            m.insert(m.begin() + static_cast<std::ptrdiff_t>(mark), "<br>");
            mark = 0;
            count = 0;
            --b;
        } else {
            // With lineSize 3, "abcd" becomes "ab-<br>cd": b is the third character counted, and
            // the hyphen takes its place in the count.
            m.insert(m.begin() + static_cast<std::ptrdiff_t>(b), "-<br>");
            count = 0; // the same character starts the next line
        }
    }
    std::string out;
    out.reserve(text.size() + 16);
    for (const auto &piece : m)
        out += piece;
    return out;
}

} // namespace quillane::reader
