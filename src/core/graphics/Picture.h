// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/graphics/AppleColours.h"
#include "core/graphics/RgbaImage.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace quillane::core {

// An Apple II picture file turned into images, chosen by its ProDOS file type, auxiliary type
// and size (the table is in docs/formats/graphics.md):
//
//   $06 BIN  $2000/$4000, 8,184-8,192 bytes        hi-res
//   $06 BIN  $2000, 16,384 bytes                    double hi-res
//   $08 FOT  below $4000, 8 KB or 16 KB              hi-res or double hi-res, as the mode byte says
//   $08 FOT  $4000 / $4001                           packed hi-res / double hi-res
//   $C1 PIC  $0000                                   super hi-res screen
//   $C0 PNT  $0000                                   Paintworks (super hi-res, 200 or more lines)
//   $C0 PNT  $0001 / $0002                           packed super hi-res / Apple Preferred Format
struct Picture {
    enum class Kind { HiRes, DoubleHiRes, SuperHiRes };

    Kind kind = Kind::HiRes;
    RgbaImage colour;
    std::optional<RgbaImage> monochrome; // hi-res and double hi-res only
    // The file asks to be shown in black and white (a FOT mode byte of 0, 2, 4 or 6).
    bool monochromeFirst = false;

    bool hasMonochrome() const { return monochrome.has_value(); }
    PictureRendering firstRendering() const
    {
        return monochromeFirst ? PictureRendering::Monochrome : PictureRendering::Colour;
    }
    // Colour for super hi-res whatever is asked.
    const RgbaImage &image(PictureRendering rendering) const
    {
        return rendering == PictureRendering::Monochrome && monochrome ? *monochrome : colour;
    }

    // Whether files of this type and auxiliary type may be pictures at all; their size and
    // contents decide.
    static bool isPictureType(std::uint32_t fileType, std::uint32_t auxType);

    // Nothing when the bytes are not a picture of that type: the wrong size, a packed stream
    // that is cut off or makes more than one screen, a damaged APF file.
    static std::optional<Picture> decode(
        std::span<const std::uint8_t> bytes, std::uint32_t fileType, std::uint32_t auxType);

    // Reads the whole file first; a file that cannot be read is no picture either.
    static std::optional<Picture> forFile(
        const std::filesystem::path &path, std::uint32_t fileType, std::uint32_t auxType);
};

} // namespace quillane::core
