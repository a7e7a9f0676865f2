#include "core/viewers/PreviewListing.h"

#include "core/convert/MacRoman.h"
#include "core/resources/Resources.h"
#include "core/viewers/AppleSoft.h"
#include "core/viewers/Disasm6502.h"
#include "core/viewers/FileBytes.h"

namespace quillane::core {

namespace {

enum : std::uint32_t {
    kTypeTXT = 0x04,
    kTypeBIN = 0x06,
    kTypeGWP = 0x50,
    kTypeSRC = 0xB0,
    kTypeBAS = 0xFC,
    kTypeSYS = 0xFF,
};

std::string_view asChars(std::span<const std::uint8_t> bytes)
{
    return { reinterpret_cast<const char *>(bytes.data()), bytes.size() };
}

std::optional<PreviewListing> codeListings(std::span<const std::uint8_t> bytes,
    std::uint32_t address, const PreviewListing::Tables &tables)
{
    auto text = Disasm6502::generateListing(bytes, address, tables.opcodes);
    if (!text)
        return std::nullopt; // the hex dump alone is not worth a window
    return PreviewListing { std::move(*text), Disasm6502::generateHexListing(bytes, address),
        true };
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
    std::uint32_t fileType, std::uint32_t auxType, const Tables &tables)
{
    switch (fileType) {
    case kTypeTXT: {
        std::string low(asChars(bytes));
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
        return codeListings(bytes, auxType, tables);
    case kTypeSYS:
        return codeListings(bytes, kSystemLoadAddress, tables);
    default:
        return std::nullopt;
    }
}

std::optional<PreviewListing> PreviewListing::forFile(
    const std::filesystem::path &path, std::uint32_t fileType, std::uint32_t auxType)
{
    if (!hasPreview(fileType))
        return std::nullopt;
    const auto bytes = readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return initTextObject(*bytes, fileType, auxType);
}

} // namespace quillane::core
