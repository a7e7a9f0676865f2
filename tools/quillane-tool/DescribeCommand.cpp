// quillane-tool describe TT AAAA
// Prints the description of a ProDOS file type and auxiliary type that the more-info window
// shows, from the program's file type database.
#include "Command.h"

#include "core/filetypes/AppleFileType.h"

#include <iostream>
#include <optional>

namespace quillane::tool {

namespace {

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
