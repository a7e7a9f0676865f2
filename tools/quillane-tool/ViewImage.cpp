// SPDX-License-Identifier: Apache-2.0
#include "ViewImage.h"

#include "Command.h"

#include "core/graphics/Picture.h"
#include "core/graphics/PngFile.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace quillane::tool {

// Lets a file through three checks before writing: the type pair must be a picture type, the path
// a regular file, and the contents must load as a picture. The first and last return 2, while a
// bad path or a failed PNG write goes through fail.
int writePictureImage(const std::string &file, std::uint32_t fileType, std::uint32_t auxType,
    const std::string &imagePath, std::optional<core::PictureRendering> rendering)
{
    char types[32];
    std::snprintf(types, sizeof types, "$%02X/$%04X", static_cast<unsigned>(fileType),
        static_cast<unsigned>(auxType));
    if (!core::Picture::isPictureType(fileType, auxType)) {
        std::cerr << "quillane-tool: file type " << types << " is not a picture\n";
        return 2;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return fail("cannot read \"" + file + "\"");
    const auto picture = core::Picture::forFile(file, fileType, auxType);
    if (!picture) {
        std::cerr << "quillane-tool: \"" << file << "\" is not a picture of file type " << types
                  << " (wrong size or damaged)\n";
        return 2;
    }
    // An empty rendering falls back on the loaded picture's firstRendering, so the choice has to
    // wait until forFile has succeeded.
    Error error;
    if (!core::PngFile::write(
            imagePath, picture->image(rendering.value_or(picture->firstRendering())), &error))
        return fail(error.message());
    return 0;
}

} // namespace quillane::tool
