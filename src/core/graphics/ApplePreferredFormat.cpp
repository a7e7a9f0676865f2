// SPDX-License-Identifier: Apache-2.0
#include "core/graphics/ApplePreferredFormat.h"

#include "core/graphics/PackBytes.h"

#include <string_view>

namespace quillane::core {

namespace {

// Bounds-checked little-endian reads over one block's data.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    {
    }

    // On failure neither value nor pos_ changes. The subtraction cannot wrap as long as pos_ stays
    // within bytes_, which take leaves to its caller.
    bool word(std::uint16_t &value)
    {
        if (bytes_.size() - pos_ < 2)
            return false;
        value = static_cast<std::uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }

    bool palette(SuperHiResScreen::Palette &value)
    {
        if (bytes_.size() - pos_ < 32)
            return false;
        value = SuperHiResScreen::readPalette(bytes_.subspan(pos_).first<32>());
        pos_ += 32;
        return true;
    }

    // Does no check of its own: size must not exceed left(), which parseMain tests first.
    std::span<const std::uint8_t> take(std::size_t size)
    {
        const auto part = bytes_.subspan(pos_, size);
        pos_ += size;
        return part;
    }

    std::size_t left() const { return bytes_.size() - pos_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Reads in stored order: master mode, width, palette count, palettes, height, a size and mode pair
// for each line, then the packed lines. A false return can leave picture half filled, so parse
// discards it.
bool parseMain(std::span<const std::uint8_t> data, ApplePreferredFormat &picture)
{
    Reader in(data);
    std::uint16_t width = 0, tables = 0, height = 0;
    if (!in.word(picture.masterMode) || !in.word(width) || !in.word(tables))
        return false;
    // Sixteen tables is as many as the low four bits of a line's mode byte can select in render.
    if (width == 0 || width > ApplePreferredFormat::kLargestWidth || tables > 16)
        return false;
    picture.palettes.resize(tables);
    for (auto &palette : picture.palettes) {
        if (!in.palette(palette))
            return false;
    }
    if (!in.word(height) || height == 0 || height > ApplePreferredFormat::kLargestHeight)
        return false;
    const bool master640 = picture.masterMode & SuperHiResScreen::kScb640;
    picture.width = width;
    picture.height = height;
    // Four pixels share a byte in 640 mode, two otherwise, rounded up: 321 pixels take 161 bytes
    // in 320 mode and 81 in 640 mode.
    picture.bytesPerLine = master640 ? (width + 3u) / 4 : (width + 1u) / 2;
    // The packed sizes are kept because the line data starts only after the whole table of pairs.
    std::vector<std::uint16_t> packedSizes(height);
    picture.scbs.resize(height);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint16_t mode = 0;
        if (!in.word(packedSizes[y]) || !in.word(mode))
            return false;
        // A mode word's high byte is reserved: a line that sets it gets the master mode.
        picture.scbs[y] = static_cast<std::uint8_t>((mode >> 8) != 0 ? picture.masterMode : mode);
    }
    picture.pixels.assign(static_cast<std::size_t>(height) * picture.bytesPerLine, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        if (in.left() < packedSizes[y])
            return false;
        // A line may unpack a little longer than the picture is wide (the excess is dropped)
        // or shorter (the rest stays colour 0).
        const UnpackedBytes line = unpackBytes(in.take(packedSizes[y]), picture.bytesPerLine);
        if (line.cutOff)
            return false;
        // The capacity given to unpackBytes caps line.bytes at bytesPerLine, so the copy cannot
        // run into the next row.
        std::copy(line.bytes.begin(), line.bytes.end(),
            picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.bytesPerLine);
    }
    return true;
}

bool parseMultiPalette(std::span<const std::uint8_t> data, ApplePreferredFormat &picture)
{
    Reader in(data);
    std::uint16_t count = 0;
    // The count is checked before it sizes the vector. It need not equal the picture height;
    // render copes with fewer palettes than lines.
    if (!in.word(count) || count > ApplePreferredFormat::kLargestHeight)
        return false;
    picture.linePalettes.resize(count);
    for (auto &palette : picture.linePalettes) {
        if (!in.palette(palette))
            return false;
    }
    return true;
}

} // namespace

std::optional<ApplePreferredFormat> ApplePreferredFormat::parse(std::span<const std::uint8_t> file)
{
    ApplePreferredFormat picture;
    bool haveMain = false;
    std::size_t pos = 0;
    while (file.size() - pos >= 5) {
        // Each byte is widened to unsigned before shifting, as a shift by 24 could otherwise reach
        // the sign bit of int.
        const std::uint32_t length = static_cast<std::uint32_t>(file[pos])
            | static_cast<std::uint32_t>(file[pos + 1]) << 8
            | static_cast<std::uint32_t>(file[pos + 2]) << 16
            | static_cast<std::uint32_t>(file[pos + 3]) << 24;
        const std::size_t nameLength = file[pos + 4];
        // The length counts its own four bytes, the name length byte and the name, so a MAIN block
        // is at least 9 long. This minimum also guarantees that pos advances.
        if (length < 5 + nameLength || length > file.size() - pos)
            break; // the rest is not a block; what came before may still be a picture
        const std::span<const std::uint8_t> block = file.subspan(pos, length);
        const std::string_view name(reinterpret_cast<const char *>(block.data() + 5), nameLength);
        const auto data = block.subspan(5 + nameLength);
        // Only the first MAIN counts. MULTIPAL may come before or after it, since parseMain leaves
        // linePalettes alone.
        if (name == "MAIN" && !haveMain) {
            if (!parseMain(data, picture))
                return std::nullopt;
            haveMain = true;
        } else if (name == "MULTIPAL" && picture.linePalettes.empty()) {
            if (!parseMultiPalette(data, picture))
                picture.linePalettes.clear(); // the MAIN palettes still stand
        }
        pos += length;
    }
    if (!haveMain)
        return std::nullopt;
    return picture;
}

// Relies on scbs and pixels having the sizes parse gives them for height and bytesPerLine.
RgbaImage ApplePreferredFormat::render() const
{
    static const SuperHiResScreen::Palette black {};
    std::vector<SuperHiResScreen::Line> lines(height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t scb = scbs[y];
        // A line's own palette comes first, then the MAIN palette its low four bits select, then
        // black: scb 0x05 with three palettes and no line palette draws black.
        const SuperHiResScreen::Palette *palette = &black;
        if (y < linePalettes.size())
            palette = &linePalettes[y];
        else if ((scb & 0x0F) < palettes.size())
            palette = &palettes[scb & 0x0F];
        lines[y]
            = { std::span(pixels).subspan(static_cast<std::size_t>(y) * bytesPerLine, bytesPerLine),
                  scb, palette };
    }
    return SuperHiResScreen::render(lines, width, masterMode & SuperHiResScreen::kScb640);
}

} // namespace quillane::core
