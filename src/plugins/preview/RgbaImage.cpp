#include "plugins/preview/RgbaImage.h"

#include <png.h>

namespace quillane::plugin::preview {

namespace {
constexpr std::uint32_t kLargestImage = 4096; // icons are never bigger
}

std::optional<RgbaImage> RgbaImage::decodePng(std::span<const std::uint8_t> png)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return std::nullopt;
    if (image.width == 0 || image.height == 0 || image.width > kLargestImage
        || image.height > kLargestImage) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    RgbaImage out;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> RgbaImage::encodePng() const
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        return std::nullopt;
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
        return std::nullopt;
    out.resize(size);
    return out;
}

void RgbaImage::blendBlack(std::int64_t x, std::int64_t y, std::uint8_t coverage)
{
    if (x < 0 || y < 0 || x >= width || y >= height || coverage == 0)
        return;
    std::uint8_t *p
        = &pixels[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
    const unsigned sa = coverage;
    const unsigned da = p[3];
    const unsigned outA = sa + da * (255 - sa) / 255;
    if (outA == 0)
        return;
    for (int c = 0; c < 3; ++c) // black source: only the destination's share remains
        p[c] = static_cast<std::uint8_t>((p[c] * da * (255 - sa) / 255) / outA);
    p[3] = static_cast<std::uint8_t>(outA);
}

} // namespace quillane::plugin::preview
