// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/graphics/AppleColours.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillane::tool {

// quillane-tool view --image: writes the picture the preview window's Image tab shows as a
// PNG; exit 2 when the file is not a picture Quillane knows. Without a rendering, the file's
// own choice (its FOT mode byte) or colour.
int writePictureImage(const std::string &file, std::uint32_t fileType, std::uint32_t auxType,
    const std::string &imagePath, std::optional<core::PictureRendering> rendering);

} // namespace quillane::tool
