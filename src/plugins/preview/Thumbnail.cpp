// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/Thumbnail.h"

#include "plugins/preview/IcnsFile.h"
#include "plugins/preview/PlugInResources.h"
#include "plugins/preview/RgbaImage.h"
#include "reader/PackrillArchive.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

namespace quillane::plugin::preview {

namespace {

// Every extension the MIME type claims (desktop/quillane-nufx.xml).
constexpr const char *kThumbnailExtensions[] = { "SHK", "NXA", "BXY", "SEA", "SDK", "BSE" };
// The largest freedesktop thumbnail class (xx-large).
constexpr std::uint32_t kLargestThumbnail = 1024;
// A negative stroke width of 4 (per cent of the font size) means filled and outlined.
constexpr double kStrokeWidthPercent = 4.0;

// Holds the library for one drawing. The result of the initialisation is not kept, so users test
// the handle for null instead.
struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FreeTypeLibrary() { FT_Init_FreeType(&library); }
    ~FreeTypeLibrary()
    {
        if (library)
            FT_Done_FreeType(library);
    }
};

// Has to be declared after the library it comes from: locals are destroyed in reverse order, and
// the library must outlive its faces.
struct FreeTypeFace {
    FT_Face face = nullptr;
    ~FreeTypeFace()
    {
        if (face)
            FT_Done_Face(face);
    }
};

// Bound to the library in the same way as a face, so it too is declared later and released
// earlier.
struct FreeTypeStroker {
    FT_Stroker stroker = nullptr;
    ~FreeTypeStroker()
    {
        if (stroker)
            FT_Stroker_Done(stroker);
    }
};

// Draws the text with its baseline starting at (x, baseline) in image rows from the top.
void drawLabel(
    RgbaImage &image, const std::string &text, double x, double baseline, double fontSize)
{
    // The label is optional: with no font, or when FreeType cannot be set up, the icon simply
    // stays as it is.
    const std::filesystem::path fontPath = labelFontPath();
    if (fontPath.empty())
        return;
    FreeTypeLibrary ft;
    if (!ft.library)
        return;
    FreeTypeFace face;
    if (FT_New_Face(ft.library, fontPath.c_str(), 0, &face.face) != 0)
        return;
    // FreeType takes sizes in 64ths of a point, and at 72 dpi a point is a pixel: 12.5 is passed
    // as 800.
    if (FT_Set_Char_Size(face.face, 0, static_cast<FT_F26Dot6>(std::lround(fontSize * 64)), 72, 72)
        != 0)
        return;
    FreeTypeStroker stroke;
    if (FT_Stroker_New(ft.library, &stroke.stroker) != 0)
        return;
    // The stroke is centred on the outline, so its radius is half its width: a font size of 100
    // gives a width of 4 and a radius of 2, passed as 128 in 64ths.
    const double radius = fontSize * kStrokeWidthPercent / 100.0 / 2.0;
    FT_Stroker_Set(stroke.stroker, static_cast<FT_Fixed>(std::lround(radius * 64)),
        FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);

    double pen = x;
    // Each byte is taken as one character code. That suffices because generateThumbnail() only
    // passes labels found in the extension list, which is plain ASCII.
    for (const unsigned char c : text) {
        // A character that cannot be loaded is left out and does not move the pen.
        if (FT_Load_Char(face.face, c, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
            continue;
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(face.face->glyph, &glyph) != 0)
            continue;
        const double advance = face.face->glyph->advance.x / 64.0;
        // The outer border of the stroked outline covers the fill and the outside half of the
        // stroke.
        FT_Glyph_StrokeBorder(&glyph, stroke.stroker, 0, 1);
        // The pen's fraction goes into the rendering and its whole part into the bitmap's
        // position: 12.25 gives an origin of 16 here and 12 in left.
        FT_Vector origin { static_cast<FT_Pos>(std::lround((pen - std::floor(pen)) * 64)), 0 };
        // The last argument has the outline glyph destroyed and replaced by its bitmap on success.
        // This makes the cast below valid and leaves one glyph to release, whichever way the call
        // goes.
        if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
            const auto *bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
            const FT_Bitmap &bitmap = bitmapGlyph->bitmap;
            const auto left = static_cast<std::int64_t>(std::floor(pen)) + bitmapGlyph->left;
            // The bitmap's top counts upwards from the baseline while image rows count downwards:
            // baseline 100 and top 20 start at row 80.
            const auto top = static_cast<std::int64_t>(std::lround(baseline)) - bitmapGlyph->top;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    // Rows are pitch bytes apart, which need not equal the bitmap's width.
                    const std::uint8_t coverage
                        = bitmap
                              .buffer[row * static_cast<unsigned>(std::abs(bitmap.pitch)) + column];
                    image.blendBlack(left + column, top + row, coverage);
                }
            }
        }
        FT_Done_Glyph(glyph);
        pen += advance;
    }
}

} // namespace

// The first bound that holds decides, and bounds are inclusive: 128 still gets { 2, 1 }, 129 gets
// { 1, 2 }. Zero and negative widths fall into the first case.
ThumbnailPlan planThumbnail(double w)
{
    if (w <= 16)
        return { 4, 1 };
    if (w <= 32)
        return { 3, 1 };
    if (w <= 128)
        return { 2, 1 };
    if (w <= 256)
        return { 1, 2 };
    return { 0, 3 }; // also when w is not a number
}

// Rounds the width to whole pixels and caps it: 48.6 gives 49 and 5000 gives 1024. A width below 1
// or not finite means no usable request, so the icon keeps its own size.
std::uint32_t thumbnailPixels(double w, std::uint32_t iconPixels)
{
    if (!std::isfinite(w) || w < 1)
        return iconPixels;
    return static_cast<std::uint32_t>(std::min<double>(std::lround(w), kLargestThumbnail));
}

// Compares without regard to case, so "a.shk" matches as "SHK". The extension is also handed back
// when it is not in the list; it stays empty only when the name has none or ends in a bare dot.
bool hasThumbnailExtension(const std::filesystem::path &path, std::string *upperCaseExtension)
{
    if (upperCaseExtension)
        upperCaseExtension->clear();
    std::string extension = path.extension().string();
    if (extension.size() < 2)
        return false;
    extension.erase(0, 1);
    // The cast to unsigned char is needed because toupper() is undefined for negative values other
    // than EOF, which bytes above 127 can be.
    for (char &c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upperCaseExtension)
        *upperCaseExtension = extension;
    return std::find(std::begin(kThumbnailExtensions), std::end(kThumbnailExtensions), extension)
        != std::end(kThumbnailExtensions);
}

// The first candidate that exists as a regular file wins, so their order is the preference; an
// empty path means none was found.
std::filesystem::path labelFontPath()
{
    static const char *const candidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
    };
    std::error_code error;
    for (const char *candidate : candidates) {
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    return {};
}

// Chooses an image from the icon file by the requested width, scales it, draws the label and
// encodes the result. A missing or unreadable icon gives no value, whereas a missing font only
// costs the label.
std::optional<std::vector<std::uint8_t>> generateThumbnail(const std::filesystem::path &archivePath,
    double maximumWidth, const std::filesystem::path &resourceDirectory)
{
    // A NuFX file under another name (or none) is recognised by its headers and gets the icon
    // without a label.
    std::string label;
    if (!hasThumbnailExtension(archivePath, &label)) {
        // The check fills in unlisted extensions as well; without this an archive named "a.zip"
        // would be labelled "ZIP".
        label.clear();
        if (!reader::PackrillArchive::initWithPath(
                archivePath, reader::ReaderConfig { reader::Variant::Importer, {} }))
            return std::nullopt;
    }
    const auto icnsBytes = readResource(resourceDirectory, "Archive.icns");
    if (!icnsBytes)
        return std::nullopt;
    const auto icns = IcnsFile::parse(*icnsBytes);
    // Ruling out an empty list here also keeps images.size() - 1 below from wrapping around.
    if (!icns || icns->images.empty())
        return std::nullopt;
    const ThumbnailPlan plan = planThumbnail(maximumWidth);
    // An icon file with fewer images gives its smallest for the sizes it lacks.
    const std::size_t index = std::min(plan.imageIndex, icns->images.size() - 1);
    auto image = RgbaImage::decodePng(icns->images[index].png);
    if (!image)
        return std::nullopt;
    // The answer has the size asked for; the label keeps its place on the icon.
    const std::uint32_t pixels = thumbnailPixels(maximumWidth, image->width);
    // Taken before scaling replaces the image, since afterwards the ratio would be 1. A 128-pixel
    // icon asked for at 64 gives 0.5, so with a plan scale of 1 the label starts at x = 15 with
    // its baseline at 64 - 5 = 59.
    const double k = static_cast<double>(pixels) / image->width;
    // At the icon's own width the decoded pixels are used as they are, without resampling.
    if (pixels != image->width)
        *image = image->scaled(pixels);
    if (!label.empty())
        drawLabel(*image, label, 30 * plan.scale * k, image->height - 10 * plan.scale * k,
            plan.fontSize() * k);
    return image->encodePng();
}

} // namespace quillane::plugin::preview
