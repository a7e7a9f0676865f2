// SPDX-License-Identifier: Apache-2.0
#include "core/viewers/PreviewListing.h"

#include "core/convert/MacRoman.h"
#include "core/resources/Resources.h"
#include "core/viewers/AppleSoft.h"
#include "core/viewers/Disasm6502.h"
#include "core/viewers/FileBytes.h"

#include <algorithm>
#include <string>

namespace quillane::core {

namespace {

// Turns a file's bytes into preview text, with the conversion picked by file type. forFile turns
// away types without a preview before it touches the disk, then passes the bytes and the shipped
// tables to initTextObject, which decodes text itself and sends both machine code types through
// codeListings. The switches in hasPreview and initTextObject must name the same types: one
// missing from the first is never read by forFile, one missing from the second is read for
// nothing.
enum : std::uint32_t {
    kTypeTXT = 0x04,
    kTypeBIN = 0x06,
    kTypeGWP = 0x50,
    kTypeSRC = 0xB0,
    kTypeBAS = 0xFC,
    kTypeSYS = 0xFF,
};

// The view borrows the bytes and must not outlive them. Its length goes with it, so a zero byte in
// the file does not end the text.
std::string_view asChars(std::span<const std::uint8_t> bytes)
{
    return { reinterpret_cast<const char *>(bytes.data()), bytes.size() };
}

// A listing of more than this much code is cut: no 6502 program is longer, and a large file
// typed BIN (a disk image, a movie) would make hundreds of megabytes of text.
constexpr std::size_t kLongestDisassembly = 64 * 1024;
// Sixteen times the disassembly's limit, so the dump can go on where the code listing stops: of
// 100,000 bytes, 65,536 are disassembled but all are dumped.
constexpr std::size_t kLongestHexDump = 1024 * 1024;

std::string thousands(std::size_t value)
{
    std::string digits = std::to_string(value);
    // Works from the right, so an inserted comma never shifts the digits still to be split:
    // 1048576 becomes 1048,576 and then 1,048,576. Stopping at three digits keeps 576 from
    // becoming ,576.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string cutNote(std::size_t shown, std::size_t total)
{
    return "\n; Only the first " + thousands(shown) + " bytes of " + thousands(total)
        + " are listed.\n";
}

std::optional<PreviewListing> codeListings(std::span<const std::uint8_t> bytes,
    std::uint32_t address, const PreviewListing::Tables &tables,
    PreviewListing::HexColumns hexColumns)
{
    // The min is needed because first() must not be asked for more bytes than the span holds.
    const auto code = bytes.first(std::min(bytes.size(), kLongestDisassembly));
    auto text = Disasm6502::generateListing(code, address, tables.opcodes);
    if (!text)
        return std::nullopt; // the hex dump alone is not worth a window
    if (code.size() < bytes.size())
        *text += cutNote(code.size(), bytes.size());
    const auto dumped = bytes.first(std::min(bytes.size(), kLongestHexDump));
    std::string hex = hexColumns == PreviewListing::HexColumns::BytesAndText
        ? Disasm6502::generateHexListingWithText(dumped, address)
        : Disasm6502::generateHexListing(dumped, address);
    if (dumped.size() < bytes.size())
        hex += cutNote(dumped.size(), bytes.size());
    return PreviewListing { std::move(*text), std::move(hex), true };
}

} // namespace

bool PreviewListing::hasPreview(std::uint32_t fileType)
{
    switch (fileType) {
    case kTypeTXT:
    case kTypeBIN:
    case kTypeGWP:
    case kTypeSRC:
    case kTypeBAS:
    case kTypeSYS:
        return true;
    default:
        return false;
    }
}

PreviewListing::Tables PreviewListing::Tables::shipped()
{
    return { resources::find("AppleSoft"), resources::find("65C02") };
}

std::optional<PreviewListing> PreviewListing::initTextObject(std::span<const std::uint8_t> bytes,
    std::uint32_t fileType, std::uint32_t auxType, const Tables &tables, HexColumns hexColumns)
{
    switch (fileType) {
    case kTypeTXT: {
        std::string low(asChars(bytes));
        // Changes a copy, as the span is read-only. $C1 becomes $41, the letter A, so the
        // conversion below meets nothing but ASCII.
        for (char &c : low)
            c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
        return PreviewListing { macRomanToUtf8(low), std::nullopt, false };
    }
    case kTypeGWP:
    case kTypeSRC:
        return PreviewListing { macRomanToUtf8(asChars(bytes)), std::nullopt, false };
    case kTypeBAS: {
        auto text = AppleSoft::generateListing(bytes, tables.appleSoft);
        if (!text)
            return std::nullopt;
        return PreviewListing { std::move(*text), std::nullopt, false };
    }
    case kTypeBIN:
        return codeListings(bytes, auxType, tables, hexColumns);
    case kTypeSYS:
        return codeListings(bytes, kSystemLoadAddress, tables, hexColumns);
    default:
        return std::nullopt;
    }
}

std::optional<PreviewListing> PreviewListing::forFile(const std::filesystem::path &path,
    std::uint32_t fileType, std::uint32_t auxType, HexColumns hexColumns)
{
    if (!hasPreview(fileType))
        return std::nullopt;
    const auto bytes = readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    // The listing owns its strings, so the bytes read here can go when this returns.
    return initTextObject(*bytes, fileType, auxType, Tables::shipped(), hexColumns);
}

} // namespace quillane::core
