// quillane-tool describe TT AAAA
// Prints the description of a ProDOS file type and auxiliary type that the more-info window
// shows, from the program's file type database.
#include "Command.h"

#include "core/filetypes/AppleFileType.h"

#include <charconv>
#include <iostream>
#include <optional>

namespace quillane::tool {

namespace {

std::optional<std::uint32_t> parseHexArgument(std::string_view text)
{
    if (text.starts_with("$"))
        text.remove_prefix(1);
    else if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int runDescribe(const Arguments &args)
{
    if (args.size() != 2)
        return fail("usage: quillane-tool describe TT AAAA");
    const auto fileType = parseHexArgument(args[0]);
    const auto auxType = parseHexArgument(args[1]);
    if (!fileType || *fileType > 0xFFFF || !auxType)
        return fail("usage: quillane-tool describe TT AAAA (hexadecimal)");
    const core::AppleFileType database = core::AppleFileType::fromResource();
    const auto description
        = database.descriptionForFileType(static_cast<std::uint16_t>(*fileType), *auxType);
    std::cout << description.value_or("No description available") << '\n';
    return 0;
}

const Registration reg { { "describe", "describe TT AAAA", runDescribe } };

} // namespace

} // namespace quillane::tool
