// quillane-tool view --type TT [--aux AAAA] [--hex | --image OUT.png [--colour|--monochrome]] FILE
// Writes exactly what the preview window's text tab (or, with --hex, its hex tab) shows for a
// file of that ProDOS type; exit 2 when there is no such preview. With --image, the picture of
// its Image tab as a PNG instead (ViewImage.cpp).
#include "Command.h"
#include "ViewImage.h"

#include "core/viewers/PreviewListing.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

namespace quillane::tool {

namespace {

constexpr const char *kUsage
    = "view --type TT [--aux AAAA] [--hex | --image OUT.png [--colour | --monochrome]] FILE";

int runView(const Arguments &args)
{
    std::optional<std::uint32_t> fileType;
    std::uint32_t auxType = 0;
    bool hex = false;
    std::string file;
    std::optional<std::string> image;
    std::optional<core::PictureRendering> rendering;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if ((arg == "--type" || arg == "--aux") && i + 1 < args.size()) {
            const auto value = parseHexArgument(args[++i]);
            if (!value)
                return fail("not a hexadecimal number: \"" + args[i] + "\"");
            if (arg == "--type")
                fileType = *value;
            else
                auxType = *value;
        } else if (arg == "--hex") {
            hex = true;
        } else if (arg == "--image" && i + 1 < args.size()) {
            image = args[++i];
        } else if (arg == "--colour" || arg == "--color") {
            rendering = core::PictureRendering::Colour;
        } else if (arg == "--monochrome") {
            rendering = core::PictureRendering::Monochrome;
        } else if (file.empty() && !arg.starts_with("--")) {
            file = arg;
        } else {
            return fail(std::string("usage: quillane-tool ") + kUsage);
        }
    }
    if (!fileType || file.empty() || (image && hex) || (rendering && !image))
        return fail(std::string("usage: quillane-tool ") + kUsage);
    if (image)
        return writePictureImage(file, *fileType, auxType, *image, rendering);

    char typeText[16];
    std::snprintf(typeText, sizeof typeText, "$%02X", static_cast<unsigned>(*fileType));
    if (!core::PreviewListing::hasPreview(*fileType)) {
        std::cerr << "quillane-tool: no preview for file type " << typeText << '\n';
        return 2;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return fail("cannot read \"" + file + "\"");
    const auto listing = core::PreviewListing::forFile(file, *fileType, auxType);
    if (!listing) {
        std::cerr << "quillane-tool: no preview could be made for file type " << typeText << '\n';
        return 2;
    }
    if (hex && !listing->hasHexDump) {
        std::cerr << "quillane-tool: file type " << typeText << " has no hex tab\n";
        return 2;
    }
    const std::string &text = hex ? *listing->hexListing : listing->txtListing;
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
    return std::cout ? 0 : 1;
}

const Registration reg { { "view", kUsage, runView } };

} // namespace

} // namespace quillane::tool
