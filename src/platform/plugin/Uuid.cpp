// SPDX-License-Identifier: Apache-2.0
#include "platform/plugin/Uuid.h"

#include <cstring>

namespace quillane::plugin {

namespace {

// Converts UUIDs between raw bytes, their 36-character text form and the value class. Parsing and
// printing share one byte order, so text that parses prints back as the same digits in upper case.
// The digit helper reports a bad character as -1, which the parser turns into an empty result.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

Uuid Uuid::fromBytes(const UuidBytes &bytes)
{
    std::array<std::uint8_t, 16> value;
    std::memcpy(value.data(), bytes.byte, value.size());
    return Uuid(value);
}

std::optional<Uuid> Uuid::fromString(std::string_view text)
{
    // 8-4-4-4-12 hexadecimal digits.
    if (text.size() != 36)
        return std::nullopt;
    std::array<std::uint8_t, 16> value {};
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Hyphens must stand at exactly these positions. They consume one character and produce no
        // byte.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        // Reading i + 1 stays in bounds: the last pair starts at 34 of 36. "5E" gives 5 * 16 + 14
        // = 94.
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0 || out >= value.size())
            return std::nullopt;
        value[out++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    if (out != value.size())
        return std::nullopt;
    return Uuid(value);
}

UuidBytes Uuid::toBytes() const
{
    UuidBytes out;
    std::memcpy(out.byte, bytes_.data(), bytes_.size());
    return out;
}

std::string Uuid::toString() const
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Byte indexes, not text positions: four bytes make the first eight digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += digits[bytes_[i] >> 4];
        out += digits[bytes_[i] & 0x0F];
    }
    return out;
}

} // namespace quillane::plugin
