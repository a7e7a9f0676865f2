// SPDX-License-Identifier: Apache-2.0
// quillane-tool view --type TT [--aux AAAA] [--hex | --image OUT.png [--colour|--monochrome]] FILE
// Writes exactly what the preview window's text tab (or, with --hex, its hex tab) shows for a
// file of that ProDOS type; exit 2 when there is no such preview. With --image, the picture of
// its Image tab as a PNG instead (ViewImage.cpp).
#include "Arguments.h"
#include "Command.h"
#include "ViewImage.h"

#include "core/viewers/PreviewListing.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

namespace quillane::tool {

namespace {

// Settles the whole command line first, then either hands over to writePictureImage or prints one
// of the two texts of a PreviewListing. The registration at the end ties the word "view" to
// runView and to kUsage, which usage errors receive as well. No listing text goes to standard
// output until each check has passed.
constexpr const char *kUsage
    = "view --type TT [--aux AAAA] [--hex | --image OUT.png [--colour | --monochrome]] [--] FILE";

int runView(const Arguments &args)
{
    const ParsedArguments parsed = parseArguments(args,
        { { "--type", true }, { "--aux", true }, { "--hex" }, { "--image", true }, { "--colour" },
            { "--color" }, { "--monochrome" } });
    // Carries the first complaint through the parsing: each hexOption call runs only while this is
    // still empty, so a later option can't overwrite an earlier message.
    std::string problem = parsed.problem;
    std::optional<std::uint32_t> fileType;
    std::uint32_t auxType = 0;
    if (problem.empty())
        fileType = hexOption(parsed, "--type", 0xFF, problem);
    // Without --aux the aux type is 0, whereas a missing --type stays an empty optional and is
    // refused below.
    if (problem.empty())
        auxType = hexOption(parsed, "--aux", 0xFFFF, problem).value_or(0);
    const bool hex = parsed.has("--hex");
    const std::optional<std::string> image = parsed.value("--image");
    std::optional<core::PictureRendering> rendering;
    if (parsed.has("--colour") || parsed.has("--color"))
        rendering = core::PictureRendering::Colour;
    if (parsed.has("--monochrome"))
        rendering = core::PictureRendering::Monochrome;
    // fileType is tested apart from problem because it is dereferenced from here on.
    if (!problem.empty() || !fileType || parsed.operands.size() != 1 || (image && hex)
        || (rendering && !image))
        return usageError(kUsage, problem);
    const std::string &file = parsed.operands[0];
    if (image)
        return writePictureImage(file, *fileType, auxType, *image, rendering);

    // Used in messages only; type 4 reads "$04".
    char typeText[16];
    std::snprintf(typeText, sizeof typeText, "$%02X", static_cast<unsigned>(*fileType));
    if (!core::PreviewListing::hasPreview(*fileType)) {
        std::cerr << "quillane-tool: no preview for file type " << typeText << '\n';
        return 2;
    }
    // With an error code passed in, a failed status query yields false instead of an exception.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return fail("cannot read \"" + file + "\"");
    const auto listing = core::PreviewListing::forFile(file, *fileType, auxType);
    if (!listing) {
        std::cerr << "quillane-tool: no preview could be made for file type " << typeText << '\n';
        return 2;
    }
    // Must come before the choice below, which dereferences hexListing without a test of its own.
    if (hex && !listing->hasHexDump) {
        std::cerr << "quillane-tool: file type " << typeText << " has no hex tab\n";
        return 2;
    }
    const std::string &text = hex ? *listing->hexListing : listing->txtListing;
    // Written by length with no newline added, so a zero byte wouldn't cut the text short.
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    return 0;
}

const Registration reg { { "view", kUsage, runView,
    "Writes what the preview window's text tab (with --hex, its hex tab) shows for FILE taken as\n"
    "ProDOS file type TT and aux type AAAA (hexadecimal); exit status 2 when there is none. With\n"
    "--image OUT.png, the picture of its Image tab as a PNG (--colour or --monochrome)." } };

} // namespace

} // namespace quillane::tool
