// SPDX-License-Identifier: Apache-2.0
// Draws Quillane's archive artwork at build time: a closed cardboard archive box with an Apple
// rainbow band. Writes Archive.png (the page picture), Archive.icns (PNG images from 512 down to
// 16 pixels, largest first) and one PNG per size for the desktop icon theme.
//
//   quillane-make-artwork OUTPUT_DIRECTORY

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Describes the picture as a function from a point of the unit square to a colour, and rasterises
// it afresh for each size. For one image, main has render average several calls of sample per
// pixel, then encodePng turn the pixels into PNG bytes. Those bytes are either collected as
// elements of the icns container or written to a file of their own. Since the shapes are given in
// fractions of the picture, no size needs its own geometry.
struct Colour {
    double r, g, b, a;
};

// Edges in unit coordinates, with top less than bottom. The radius should not exceed half the
// shorter side; the slot uses exactly half its height (0.03 of 0.06), which makes its ends round.
struct RoundRect {
    double left, top, right, bottom, radius;
    bool contains(double x, double y) const
    {
        const double cx = (left + right) / 2, cy = (top + bottom) / 2;
        const double hw = (right - left) / 2, hh = (bottom - top) / 2;
        // How far the point lies beyond the inner box whose corners are the arc centres. It is 0
        // along the straight sides, so the circle test below only cuts corners: for the lid (hw
        // 0.42, radius 0.04) dx stays 0 up to 0.38 from the centre.
        const double dx = std::max(std::abs(x - cx) - (hw - radius), 0.0);
        const double dy = std::max(std::abs(y - cy) - (hh - radius), 0.0);
        return std::abs(x - cx) <= hw && std::abs(y - cy) <= hh
            && dx * dx + dy * dy <= radius * radius;
    }
    // The radius shrinks with the edges, which keeps both curves concentric and the outline
    // equally wide round the corners: the lid's 0.04 becomes 0.022.
    RoundRect inset(double d) const
    {
        return { left + d, top + d, right - d, bottom - d, std::max(radius - d, 0.0) };
    }
};

// t = 0 gives a and t = 1 gives b. It is not clamped; sample passes the height within a shape that
// contains the point, which keeps it in range.
Colour mix(Colour a, Colour b, double t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
        a.a + (b.a - a.a) * t };
}

constexpr Colour kNone { 0, 0, 0, 0 };
constexpr Colour kOutline { 0.36, 0.24, 0.10, 1 };
constexpr Colour kBodyTop { 0.84, 0.68, 0.43, 1 };
constexpr Colour kBodyBottom { 0.66, 0.50, 0.28, 1 };
constexpr Colour kLidTop { 0.90, 0.76, 0.52, 1 };
constexpr Colour kLidBottom { 0.75, 0.58, 0.34, 1 };
constexpr Colour kSlot { 0.30, 0.19, 0.08, 1 };
constexpr Colour kShadow { 0, 0, 0, 0.22 };
// Ordered from the top stripe to the bottom one, as sample indexes it.
const Colour kRainbow[6] = {
    { 0.37, 0.74, 0.24, 1 },
    { 1.00, 0.73, 0.00, 1 },
    { 0.97, 0.51, 0.00, 1 },
    { 0.89, 0.22, 0.22, 1 },
    { 0.59, 0.22, 0.60, 1 },
    { 0.00, 0.61, 0.87, 1 },
};

// The colour of one point of the unit square (y grows downwards).
Colour sample(double x, double y)
{
    // The body moved right by 0.02 and down by 0.04, with its right edge a further 0.02 out. The
    // shapes are tested from front to back and the first hit wins, so the lid hides the body's top
    // edge and the shadow shows only where it sticks out.
    const RoundRect shadow { 0.14, 0.34, 0.92, 0.95, 0.06 };
    const RoundRect body { 0.12, 0.30, 0.88, 0.91, 0.05 };
    const RoundRect lid { 0.08, 0.17, 0.92, 0.35, 0.04 };
    const RoundRect slot { 0.40, 0.23, 0.60, 0.29, 0.03 };
    const double border = 0.018;

    if (lid.contains(x, y)) {
        if (slot.contains(x, y))
            return kSlot;
        if (!lid.inset(border).contains(x, y))
            return kOutline;
        return mix(kLidTop, kLidBottom, (y - lid.top) / (lid.bottom - lid.top));
    }
    if (body.contains(x, y)) {
        if (!body.inset(border).contains(x, y))
            return kOutline;
        const double bandTop = 0.55, stripe = 0.034;
        // The band covers 0.55 to 0.754. At y = 0.60 the quotient is about 1.47, so stripe 1 is
        // drawn; the min keeps a quotient rounded up to 6 at the lower edge inside the table.
        if (y >= bandTop && y < bandTop + 6 * stripe)
            return kRainbow[std::min(5, static_cast<int>((y - bandTop) / stripe))];
        return mix(kBodyTop, kBodyBottom, (y - body.top) / (body.bottom - body.top));
    }
    if (shadow.contains(x, y))
        return kShadow;
    return kNone;
}

std::vector<std::uint8_t> render(int size)
{
    // Sixteen points per pixel, in a 4 by 4 grid, smooth the edges.
    constexpr int kSamples = 4;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Colour c = sample(
                        (px + (sx + 0.5) / kSamples) / size, (py + (sy + 0.5) / kSamples) / size);
                    // Weighted by alpha, so that the black of fully transparent points does not
                    // darken the edges.
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            std::uint8_t *p = &pixels[(static_cast<std::size_t>(py) * size + px) * 4];
            const double n = kSamples * kSamples;
            p[3] = static_cast<std::uint8_t>(std::lround(a / n * 255));
            // Dividing by the summed alpha, not by n, undoes the weighting, as PNG stores
            // unmultiplied colour. With eight points on the outline and eight on nothing, alpha is
            // 128 and red is still 92 (0.36 * 255). A pixel with no coverage keeps its initial
            // zeros and avoids a division by zero.
            if (a > 0) {
                p[0] = static_cast<std::uint8_t>(std::lround(r / a * 255));
                p[1] = static_cast<std::uint8_t>(std::lround(g / a * 255));
                p[2] = static_cast<std::uint8_t>(std::lround(b / a * 255));
            }
        }
    }
    return pixels;
}

std::vector<std::uint8_t> encodePng(int size, const std::vector<std::uint8_t> &pixels)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t length = 0;
    // Without a buffer this call only reports the length needed. The row stride of 0 tells libpng
    // that the rows are tightly packed, as render makes them.
    if (!png_image_write_to_memory(&image, nullptr, &length, 0, pixels.data(), 0, nullptr))
        return {};
    std::vector<std::uint8_t> out(length);
    if (!png_image_write_to_memory(&image, out.data(), &length, 0, pixels.data(), 0, nullptr))
        return {};
    out.resize(length);
    return out;
}

bool writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(
        reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Most significant byte first, whatever the host's byte order: 1008 becomes 00 00 03 F0.
void appendBigEndian(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillane-make-artwork OUTPUT_DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);

    // Element types of PNG-coded icon images, largest first, as the thumbnail reads them.
    const struct {
        int size;
        const char *type;
    } icnsImages[]
        = { { 512, "ic09" }, { 256, "ic08" }, { 128, "ic07" }, { 32, "icp5" }, { 16, "icp4" } };

    std::vector<std::uint8_t> elements;
    for (const auto &entry : icnsImages) {
        const auto png = encodePng(entry.size, render(entry.size));
        if (png.empty())
            return 1;
        // Four characters, without the string's terminating null.
        elements.insert(elements.end(), entry.type, entry.type + 4);
        // An element's length counts its own 8 bytes of type and length, so a PNG of 1000 bytes is
        // recorded as 1008.
        appendBigEndian(elements, static_cast<std::uint32_t>(png.size() + 8));
        elements.insert(elements.end(), png.begin(), png.end());
    }
    std::vector<std::uint8_t> icns { 'i', 'c', 'n', 's' };
    // The file header holds the total length, itself included, which is why the elements are
    // gathered first.
    appendBigEndian(icns, static_cast<std::uint32_t>(elements.size() + 8));
    icns.insert(icns.end(), elements.begin(), elements.end());
    if (!writeFile(out / "Archive.icns", icns))
        return 1;

    if (!writeFile(out / "Archive.png", encodePng(128, render(128))))
        return 1;

    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256, 512 }) {
        const auto name = "application-x-nufx-" + std::to_string(size) + ".png";
        if (!writeFile(out / name, encodePng(size, render(size))))
            return 1;
    }
    return 0;
}
