// SPDX-License-Identifier: Apache-2.0
#include "core/graphics/Paintworks.h"

#include "core/graphics/PackBytes.h"
#include "core/graphics/SuperHiResScreen.h"

namespace quillane::core::Paintworks {

// Turns a Paintworks file into an image. The palette comes from the first 32 bytes, and the bytes
// between it and kPixelsOffset are not read. Each whole unpacked line becomes a row with that one
// palette.
std::optional<RgbaImage> render(std::span<const std::uint8_t> file)
{
    if (file.size() < kPixelsOffset)
        return std::nullopt;
    const auto palette = SuperHiResScreen::readPalette(file.first<32>());
    const UnpackedBytes pixels = unpackBytes(file.subspan(kPixelsOffset),
        std::size_t { kLongestPage } * SuperHiResScreen::kBytesPerLine);
    // Rounds down, so a partial last line is dropped: 32,100 bytes give 200 lines.
    const auto lines
        = static_cast<std::uint32_t>(pixels.bytes.size() / SuperHiResScreen::kBytesPerLine);
    if (pixels.cutOff || lines == 0)
        return std::nullopt;
    std::vector<SuperHiResScreen::Line> rows(lines);
    for (std::uint32_t y = 0; y < lines; ++y) {
        // The rows only refer to pixels and palette, which must outlive the render call.
        rows[y] = { std::span(pixels.bytes)
                        .subspan(std::size_t { y } * SuperHiResScreen::kBytesPerLine,
                            SuperHiResScreen::kBytesPerLine),
            0x00, &palette };
    }
    return SuperHiResScreen::render(rows, 320, false);
}

} // namespace quillane::core::Paintworks
