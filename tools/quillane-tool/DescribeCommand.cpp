// SPDX-License-Identifier: Apache-2.0
// quillane-tool describe TT AAAA
// Prints the description of a ProDOS file type and auxiliary type that the more-info window
// shows, from the program's file type database.
#include "Arguments.h"
#include "Command.h"

#include "core/filetypes/AppleFileType.h"

#include <iostream>
#include <optional>

namespace quillane::tool {

namespace {

constexpr const char *kUsage = "describe [--] TT AAAA";

int runDescribe(const Arguments &args)
{
    const ParsedArguments parsed = parseArguments(args, {});
    if (!parsed.problem.empty() || parsed.operands.size() != 2)
        return usageError(kUsage, parsed.problem);
    const auto fileType = parseHexArgument(parsed.operands[0]);
    const auto auxType = parseHexArgument(parsed.operands[1]);
    if (!fileType || !auxType)
        return usageError(kUsage, "TT and AAAA are hexadecimal numbers");
    // A ProDOS file type is one byte and an auxiliary type two.
    if (*fileType > 0xFF || *auxType > 0xFFFF)
        return usageError(kUsage, "TT must be from 00 to FF and AAAA from 0000 to FFFF");
    const core::AppleFileType database = core::AppleFileType::fromResource();
    const auto description
        = database.descriptionForFileType(static_cast<std::uint16_t>(*fileType), *auxType);
    std::cout << description.value_or("No description available") << '\n';
    return 0;
}

const Registration reg { { "describe", kUsage, runDescribe,
    "Prints the description of ProDOS file type TT with aux type AAAA (hexadecimal) that the\n"
    "more-info window shows." } };

} // namespace

} // namespace quillane::tool
