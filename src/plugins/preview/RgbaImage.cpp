// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/RgbaImage.h"

#include <algorithm>
#include <cmath>
#include <png.h>

namespace quillane::plugin::preview {

namespace {
// Reads and writes PNG through libpng's simplified interface, resamples images to a square and
// paints black coverage onto them. Pixels pass between these steps with straight alpha, four bytes
// each and no padding between rows. Scaling weights colour by alpha only within its own sums and
// divides it out again at the end. Width, height and the pixel buffer have to agree, because a
// pixel is found at (y * width + x) * 4.
constexpr std::uint32_t kLargestImage = 4096; // icons are never bigger
}

std::optional<RgbaImage> RgbaImage::decodePng(std::span<const std::uint8_t> png)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return std::nullopt;
    // Checked on the header alone, before the buffer is allocated: at the limit it takes 4096 *
    // 4096 * 4 bytes, which is 64 MiB.
    if (image.width == 0 || image.height == 0 || image.width > kLargestImage
        || image.height > kLargestImage) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Makes libpng convert whatever the file holds to four channels. PNG_IMAGE_SIZE depends on it,
    // so it has to be set before the buffer is sized.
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
    // With a null buffer libpng only reports the size needed; the second call does the writing.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        return std::nullopt;
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
        return std::nullopt;
    out.resize(size);
    return out;
}

RgbaImage RgbaImage::scaled(std::uint32_t size) const
{
    RgbaImage out;
    out.width = size;
    out.height = size;
    // Starts out fully transparent, which is also the result for an empty source.
    out.pixels.assign(static_cast<std::size_t>(size) * size * 4, 0);
    if (width == 0 || height == 0 || size == 0)
        return out;
    // Premultiplied source value at a pixel, clamped at the edges.
    const auto at = [this](std::int64_t x, std::int64_t y, int c) {
        x = std::clamp<std::int64_t>(x, 0, width - 1);
        y = std::clamp<std::int64_t>(y, 0, height - 1);
        const std::uint8_t *p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        // Weighting by alpha keeps the colour of transparent pixels from bleeding into their
        // neighbours: 200 at alpha 128 counts as about 0.39. Alpha itself is returned unweighted.
        return c == 3 ? p[3] / 255.0 : p[c] / 255.0 * (p[3] / 255.0);
    };
    const auto bilinear = [&at](double x, double y, int c) {
        // Pixel centres lie at halves: x = 2.5 gives fx 2 and tx 0, so pixel 2 alone, while x = 3
        // gives tx 0.5, an even mix of pixels 2 and 3. Near the border fx can be -1, which at()
        // clamps.
        const double fx = std::floor(x - 0.5);
        const double fy = std::floor(y - 0.5);
        const double tx = x - 0.5 - fx;
        const double ty = y - 0.5 - fy;
        const auto ix = static_cast<std::int64_t>(fx);
        const auto iy = static_cast<std::int64_t>(fy);
        return (at(ix, iy, c) * (1 - tx) + at(ix + 1, iy, c) * tx) * (1 - ty)
            + (at(ix, iy + 1, c) * (1 - tx) + at(ix + 1, iy + 1, c) * tx) * ty;
    };
    const double sx = static_cast<double>(width) / size;
    const double sy = static_cast<double>(height) / size;
    // Enough samples per destination pixel to cover every source pixel under it.
    const int samples = static_cast<int>(std::ceil(std::max(sx, sy)));
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            double sum[4] = { 0, 0, 0, 0 };
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    // Samples sit in the middle of equal parts of the destination pixel: halving
                    // an image puts those of pixel 0 at 0.5 and 1.5, the centres of source pixels
                    // 0 and 1.
                    const double px = (x + (i + 0.5) / samples) * sx;
                    const double py = (y + (j + 0.5) / samples) * sy;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += bilinear(px, py, c);
                }
            }
            std::uint8_t *p = &out.pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            const double n = static_cast<double>(samples) * samples;
            const double alpha = sum[3] / n;
            p[3] = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
            for (int c = 0; c < 3; ++c) {
                // Dividing by alpha returns to straight colour; a fully transparent pixel becomes
                // black instead of dividing by zero.
                const double straight = alpha > 0 ? sum[c] / n / alpha : 0;
                p[c] = static_cast<std::uint8_t>(std::lround(std::clamp(straight, 0.0, 1.0) * 255));
            }
        }
    }
    return out;
}

void RgbaImage::blendBlack(std::int64_t x, std::int64_t y, std::uint8_t coverage)
{
    // Positions outside the image are dropped, so a glyph may run over any edge.
    if (x < 0 || y < 0 || x >= width || y >= height || coverage == 0)
        return;
    std::uint8_t *p
        = &pixels[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
    const unsigned sa = coverage;
    const unsigned da = p[3];
    // Coverage 128 over an opaque pixel keeps alpha at 128 + 127 = 255, and a colour value of 200
    // drops to 99.
    const unsigned outA = sa + da * (255 - sa) / 255;
    if (outA == 0)
        return;
    for (int c = 0; c < 3; ++c) // black source: only the destination's share remains
        p[c] = static_cast<std::uint8_t>((p[c] * da * (255 - sa) / 255) / outA);
    p[3] = static_cast<std::uint8_t>(outA);
}

} // namespace quillane::plugin::preview
