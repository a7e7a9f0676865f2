// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/graphics/RgbaImage.h"
#include "core/graphics/SuperHiResScreen.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillane::core {

// Apple Preferred Format pictures (PNT $C0/$0002): a sequence of named blocks. The picture is
// the MAIN block; a MULTIPAL block (one palette per line, as 3200-colour pictures carry) takes
// the place of MAIN's palettes; every other block is skipped.
struct ApplePreferredFormat {
    static constexpr std::uint32_t kLargestWidth = 1280;
    static constexpr std::uint32_t kLargestHeight = 1024;

    std::uint16_t masterMode = 0;
    std::uint32_t width = 0; // pixels, in the master mode
    std::uint32_t height = 0; // lines
    std::uint32_t bytesPerLine = 0;
    std::vector<SuperHiResScreen::Palette> palettes;
    std::vector<std::uint8_t> scbs; // one per line
    std::vector<std::uint8_t> pixels; // height * bytesPerLine, unpacked
    std::vector<SuperHiResScreen::Palette> linePalettes; // from MULTIPAL, when present

    // Nothing for a file without a MAIN block, a block that runs past the end of the file,
    // sizes out of range, or a line whose packed bytes are cut off.
    static std::optional<ApplePreferredFormat> parse(std::span<const std::uint8_t> file);

    RgbaImage render() const;
};

} // namespace quillane::core
