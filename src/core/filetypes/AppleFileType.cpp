// SPDX-License-Identifier: Apache-2.0
#include "core/filetypes/AppleFileType.h"

#include "base/Diagnostics.h"
#include "core/resources/Resources.h"

#include <iostream>
#include <sstream>

namespace quillane::core {

namespace {

// Turns the bytes of a descriptor file into a multimap of records keyed by file type, and looks
// descriptions up in it. The constructor decodes the little-endian header first, because
// loadIndexRecords takes the record count, spacing and start from those members. Descriptions are
// copied into the map, so lookups and dumps no longer need the input bytes. The two read helpers
// check no bounds; their callers compare sizes first.
std::uint16_t word(std::span<const std::uint8_t> data, std::size_t at)
{
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

std::uint32_t longWord(std::span<const std::uint8_t> data, std::size_t at)
{
    return static_cast<std::uint32_t>(word(data, at))
        | (static_cast<std::uint32_t>(word(data, at + 2)) << 16);
}

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        std::uint32_t point;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            point = lead & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so that index must exist: a two-byte lead
        // as the final byte is rejected here.
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (c & 0x3F);
        }
        // Indexed by extra, the smallest code point each length may encode. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong; surrogates are refused too.
        static constexpr std::uint32_t kMinimum[] = { 0, 0x80, 0x800, 0x10000 };
        if (point < kMinimum[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

AppleFileType::AppleFileType(std::span<const std::uint8_t> data)
{
    if (data.size() >= kHeaderSize) {
        version = word(data, 0);
        flags = word(data, 2);
        numEntries = word(data, 4);
        spareWord = word(data, 6);
        indexRecordSize = word(data, 8);
        offsetToIndex = word(data, 10);
    }
    loadIndexRecords(data);
}

AppleFileType AppleFileType::fromResource()
{
    const auto bytes = resources::find("FType");
    if (!bytes)
        return AppleFileType({});
    return AppleFileType(std::span<const std::uint8_t>(bytes->data(), bytes->size()));
}

// Adds to recordMap_ without clearing it, so a second call appends to the records already there.
void AppleFileType::loadIndexRecords(std::span<const std::uint8_t> data)
{
    if (data.size() < kHeaderSize)
        return;
    for (std::size_t n = 0; n < numEntries; ++n) {
        const std::size_t at = offsetToIndex + n * indexRecordSize;
        if (at + kIndexRecordFieldsSize > data.size()) {
            // Records only move further out (or stay put when the size is 0): none fits.
            break;
        }
        IndexRecord record;
        record.fileType = word(data, at);
        record.auxType = longWord(data, at + 2);
        record.flags = word(data, at + 6);
        record.stringOffset = word(data, at + 8);
        // Must come before the length byte is read. A bad string loses only its own record, since
        // later records may still point inside data.
        if (record.stringOffset >= data.size())
            continue;
        const std::size_t length = data[record.stringOffset];
        // With stringOffset 100 and length 20 the text ends at byte 120, so data needs at least
        // 121 bytes.
        if (record.stringOffset + 1 + length > data.size())
            continue;
        record.description.assign(
            reinterpret_cast<const char *>(data.data()) + record.stringOffset + 1, length);
        recordMap_.emplace(record.fileType, std::move(record)); // after equal keys: file order
    }
}

std::optional<std::string> AppleFileType::descriptionForFileType(
    std::uint16_t fileType, std::uint32_t auxType) const
{
    const auto [first, last] = recordMap_.equal_range(fileType);
    if (first == last)
        return std::nullopt;
    // The first record of the type stands unless an exact auxType match turns up; among several
    // exact matches the earliest loaded wins.
    auto chosen = first;
    for (auto it = first; it != last; ++it) {
        if (it->second.auxType == auxType) {
            chosen = it;
            break;
        }
    }
    std::string text = chosen->second.description;
    // Cutting before the UTF-8 check keeps bytes after the zero from rejecting a good description.
    if (const auto zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    if (!isValidUtf8(text))
        return std::nullopt;
    return text;
}

void AppleFileType::dump(std::ostream &out) const
{
    for (const auto &[type, record] : recordMap_)
        record.Dump(out);
}

void AppleFileType::dump() const
{
    std::ostringstream out;
    dump(out);
    diagnostics::reportLines(out.str());
}

} // namespace quillane::core
