// SPDX-License-Identifier: Apache-2.0
// Apple Preferred Format pictures from arbitrary bytes: parse, draw, and check that the image
// is as large as its pixels say. Also run as a packed super hi-res screen, a Paintworks page and
// packed FOTs, which share the PackBytes decoder.
#include "core/graphics/ApplePreferredFormat.h"
#include "core/graphics/Picture.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace quillane::core;
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto picture = ApplePreferredFormat::parse(bytes)) {
        if (picture->pixels.size() != std::size_t { picture->height } * picture->bytesPerLine
            || picture->scbs.size() != picture->height)
            std::abort();
        const RgbaImage image = picture->render();
        if (image.pixels.size() != std::size_t { image.width } * image.height * 4
            || image.width > 2 * ApplePreferredFormat::kLargestWidth
            || image.height > 2 * ApplePreferredFormat::kLargestHeight)
            std::abort();
    }
    if (const auto picture = Picture::decode(bytes, 0xC0, 0x0001)) {
        if (picture->colour.width != 320 && picture->colour.width != 640)
            std::abort();
    }
    if (const auto picture = Picture::decode(bytes, 0xC0, 0x0000)) { // Paintworks
        if (picture->colour.width != 320 || picture->colour.height > 396)
            std::abort();
    }
    (void)Picture::decode(bytes, 0x08, 0x4000);
    (void)Picture::decode(bytes, 0x08, 0x4001);
    return 0;
}
