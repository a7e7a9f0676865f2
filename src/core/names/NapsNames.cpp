// SPDX-License-Identifier: Apache-2.0
#include "core/names/NapsNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace quillane::core {

namespace {

// Writes Apple II file types into host file names and reads them back out. napsSuffix builds the
// suffix and parseNapsName takes it apart, so the digit widths in the two must agree.
// typesFromName tries that parser first and turns to the extension, and for disk images also the
// size, when no suffix is found. Nothing here keeps state between calls.
constexpr std::uint64_t kFloppy140K = 143360;
// 280 blocks of 512 bytes make 143360.
constexpr std::uint32_t kFloppyBlocks = 280;

std::string lowerExtension(const std::string &fileName)
{
    const auto dot = fileName.rfind('.');
    // No dot, only a leading dot (".txt") or a trailing one ("name.") gives an empty string, which
    // then matches no known extension.
    if (dot == std::string::npos || dot == 0 || dot + 1 == fileName.size())
        return {};
    std::string extension = fileName.substr(dot + 1);
    // tolower needs an unsigned char value; a plain char above 0x7F could be negative.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

struct ExtensionTypes {
    const char *extension;
    std::uint32_t fileType;
    std::uint32_t auxType;
};

constexpr std::array<ExtensionTypes, 5> kExtensionTypes { {
    { "txt", 0x04, 0x0000 }, // TXT
    { "bin", 0x06, 0x0000 }, // BIN
    { "shk", 0xE0, 0x8002 }, // LBR: a ShrinkIt archive
    { "sdk", 0xE0, 0x8002 },
    { "bxy", 0xE0, 0x8002 },
} };

} // namespace

std::string napsSuffix(std::uint32_t fileType, std::uint32_t auxType, NapsFork fork)
{
    char text[40];
    // Both numbers widen together: 0x100 and 0x2 give "#0000010000000002". Widening one alone
    // would leave 12 digits, a count parseNapsName refuses.
    if (fileType < 0x100 && auxType < 0x10000)
        std::snprintf(text, sizeof text, "#%02x%04x", unsigned(fileType), unsigned(auxType));
    else
        std::snprintf(text, sizeof text, "#%08x%08x", unsigned(fileType), unsigned(auxType));
    std::string suffix = text;
    if (fork == NapsFork::Resource)
        suffix += 'r';
    else if (fork == NapsFork::DiskImage)
        suffix += 'i';
    return suffix;
}

std::optional<NapsName> parseNapsName(const std::string &fileName)
{
    // The last "#" counts, so "a#b#040000" gives the name "a#b"; a suffix with no name before it
    // is refused.
    const auto hash = fileName.rfind('#');
    if (hash == std::string::npos || hash == 0)
        return std::nullopt;
    std::size_t digits = 0;
    while (hash + 1 + digits < fileName.size()
        && std::isxdigit(static_cast<unsigned char>(fileName[hash + 1 + digits])))
        ++digits;
    // "#ttaaaa", or NuLib2's long form "#tttttttt" "aaaaaaaa" (8 digits each) for types wider
    // than ProDOS's.
    if (digits != 6 && digits != 16)
        return std::nullopt;
    const std::size_t typeDigits = digits == 6 ? 2 : 8;
    NapsName parsed;
    // The digit check above leaves at most 8 hexadecimal digits per number, so stoul neither
    // throws nor goes past 32 bits.
    parsed.fileType = static_cast<std::uint32_t>(
        std::stoul(fileName.substr(hash + 1, typeDigits), nullptr, 16));
    parsed.auxType = static_cast<std::uint32_t>(
        std::stoul(fileName.substr(hash + 1 + typeDigits, digits - typeDigits), nullptr, 16));
    std::size_t at = hash + 1 + digits;
    if (at < fileName.size() && fileName[at] == 'r') {
        parsed.fork = NapsFork::Resource;
        ++at;
    } else if (at < fileName.size() && fileName[at] == 'i') {
        parsed.fork = NapsFork::DiskImage;
        ++at;
    }
    // Nothing may follow but NuLib2's own extension ("#040000.TXT" from "-ee").
    if (at < fileName.size() && fileName[at] != '.')
        return std::nullopt;
    const std::string base = fileName.substr(0, hash);
    for (std::size_t i = 0; i < base.size(); ++i) {
        // Skips the first of a doubled "%", so "50%%" becomes "50%"; a single one stays.
        if (base[i] == '%' && i + 1 < base.size() && base[i + 1] == '%')
            ++i;
        parsed.name += base[i];
    }
    return parsed;
}

std::optional<TypesFromName> typesFromName(const std::string &fileName, std::uint64_t size)
{
    if (const auto naps = parseNapsName(fileName)) {
        // Returns at once instead of trying the extension, so "A#040000r.txt" is not taken for a
        // text file.
        if (naps->fork == NapsFork::Resource)
            return std::nullopt;
        TypesFromName types { naps->name, naps->fileType, naps->auxType, false };
        types.diskImage = naps->fork == NapsFork::DiskImage;
        return types;
    }
    const std::string extension = lowerExtension(fileName);
    for (const auto &entry : kExtensionTypes) {
        if (extension == entry.extension)
            return TypesFromName { fileName, entry.fileType, entry.auxType, false };
    }
    if ((extension == "po" || extension == "do" || extension == "dsk") && size == kFloppy140K)
        return TypesFromName { fileName, 0x00, kFloppyBlocks, true };
    return std::nullopt;
}

} // namespace quillane::core
