// SPDX-License-Identifier: Apache-2.0
#include "core/graphics/Picture.h"

#include "core/graphics/ApplePreferredFormat.h"
#include "core/graphics/DoubleHiResScreen.h"
#include "core/graphics/HiResScreen.h"
#include "core/graphics/PackBytes.h"
#include "core/graphics/Paintworks.h"
#include "core/graphics/SuperHiResScreen.h"
#include "core/viewers/FileBytes.h"

namespace quillane::core {

namespace {

// Decides from file type, auxiliary type and size which screen format a file holds, and has the
// matching renderer draw it. forFile reads the file and hands the bytes to decode, which branches
// by type; FOT files go on to photo, and packed screens pass through unpackScreen first. hiRes,
// doubleHiRes and superHiRes then wrap the drawn images in a Picture.
enum : std::uint32_t {
    kTypeBIN = 0x06,
    kTypeFOT = 0x08,
    kTypePNT = 0xC0,
    kTypePIC = 0xC1,
};

enum : std::uint32_t {
    kFotPackedHiRes = 0x4000,
    kFotPackedDoubleHiRes = 0x4001,
    kPntPaintworks = 0x0000,
    kPntPackedScreen = 0x0001,
    kPntPreferred = 0x0002,
};

// The FOT mode byte sits in the first screen hole.
constexpr std::size_t kFotModeOffset = 120;

bool isHiResSize(std::size_t size)
{
    return size >= HiResScreen::kShortestPage && size <= HiResScreen::kPageSize;
}

std::optional<Picture> hiRes(std::span<const std::uint8_t> page, bool monochromeFirst)
{
    auto colour = HiResScreen::render(page, PictureRendering::Colour);
    if (!colour)
        return std::nullopt;
    // The colour image alone decides whether there is a picture; the monochrome one is stored as
    // it comes, present or not.
    return Picture { Picture::Kind::HiRes, std::move(*colour),
        HiResScreen::render(page, PictureRendering::Monochrome), monochromeFirst };
}

std::optional<Picture> doubleHiRes(std::span<const std::uint8_t> screen, bool monochromeFirst)
{
    if (screen.size() != DoubleHiResScreen::kSize)
        return std::nullopt;
    auto colour = DoubleHiResScreen::render(screen, PictureRendering::Colour);
    if (!colour)
        return std::nullopt;
    return Picture { Picture::Kind::DoubleHiRes, std::move(*colour),
        DoubleHiResScreen::render(screen, PictureRendering::Monochrome), monochromeFirst };
}

// Takes the optional as the renderers return it, so the branches of decode need no failure test of
// their own.
std::optional<Picture> superHiRes(std::optional<RgbaImage> image)
{
    if (!image)
        return std::nullopt;
    return Picture { Picture::Kind::SuperHiRes, std::move(*image), std::nullopt, false };
}

// A packed screen must unpack from whole chunks to exactly its size: a stream that stops short
// or runs on is damaged, and half a picture drawn as if it were whole would mislead.
std::optional<std::vector<std::uint8_t>> unpackScreen(
    std::span<const std::uint8_t> packed, std::size_t size, std::size_t shortest)
{
    // size caps the output and shortest sets the least accepted. Hi-res passes two different
    // limits, so a page without its last few bytes still counts; the other callers pass the same
    // value twice and so demand an exact size.
    UnpackedBytes screen = unpackBytes(packed, size);
    if (screen.cutOff || screen.overflowed || screen.bytes.size() < shortest)
        return std::nullopt;
    // The move is needed because bytes is a member, not a local variable: a plain return would
    // copy the screen.
    return std::move(screen.bytes);
}

std::optional<Picture> photo(std::span<const std::uint8_t> bytes, std::uint32_t auxType)
{
    if (auxType == kFotPackedHiRes) {
        const auto page = unpackScreen(bytes, HiResScreen::kPageSize, HiResScreen::kShortestPage);
        return page ? hiRes(*page, false) : std::nullopt;
    }
    if (auxType == kFotPackedDoubleHiRes) {
        const auto screen = unpackScreen(bytes, DoubleHiResScreen::kSize, DoubleHiResScreen::kSize);
        return screen ? doubleHiRes(*screen, false) : std::nullopt;
    }
    // The two packed kinds have returned by now, so what goes on is below 0x4000 and unpacked.
    if (auxType > kFotPackedHiRes)
        return std::nullopt;
    // Modes 0-3 on page 1 and 4-7 on page 2: hi-res black and white, hi-res colour, double
    // hi-res black and white, double hi-res colour. A mode that does not fit the size (or any
    // other value) leaves the choice to the size, in colour.
    const std::uint8_t mode = bytes.size() > kFotModeOffset ? bytes[kFotModeOffset] : 0xFF;
    // The 0xFF given to a file too short to have a mode byte fails this test too.
    const bool knownMode = mode <= 7;
    // The low two bits drop the page number: modes 0 and 4 both give 0 and start in monochrome,
    // while 5 & 3 is 1 and starts in colour.
    if (isHiResSize(bytes.size()))
        return hiRes(bytes, knownMode && (mode & 3) == 0);
    // Here modes 2 and 6 are the black and white ones: 6 & 3 is 2.
    if (bytes.size() == DoubleHiResScreen::kSize)
        return doubleHiRes(bytes, knownMode && (mode & 3) == 2);
    return std::nullopt;
}

} // namespace

bool Picture::isPictureType(std::uint32_t fileType, std::uint32_t auxType)
{
    switch (fileType) {
    case kTypeBIN:
        // A BIN file's auxiliary type is its load address, and these are the addresses of the two
        // hi-res pages.
        return auxType == 0x2000 || auxType == 0x4000;
    case kTypeFOT:
        // One comparison covers the unpacked files below 0x4000 and both packed kinds.
        return auxType <= kFotPackedDoubleHiRes;
    case kTypePNT:
        return auxType == kPntPaintworks || auxType == kPntPackedScreen || auxType == kPntPreferred;
    case kTypePIC:
        return auxType == 0x0000;
    default:
        return false;
    }
}

std::optional<Picture> Picture::decode(
    std::span<const std::uint8_t> bytes, std::uint32_t fileType, std::uint32_t auxType)
{
    if (!isPictureType(fileType, auxType))
        return std::nullopt;
    switch (fileType) {
    case kTypeBIN:
        // A hi-res page may load at either address, but a double hi-res screen is accepted at
        // 0x2000 only.
        if (isHiResSize(bytes.size()))
            return hiRes(bytes, false);
        if (auxType == 0x2000 && bytes.size() == DoubleHiResScreen::kSize)
            return doubleHiRes(bytes, false);
        return std::nullopt;
    case kTypeFOT:
        return photo(bytes, auxType);
    case kTypePIC:
        return superHiRes(SuperHiResScreen::renderScreen(bytes));
    case kTypePNT:
        if (auxType == kPntPaintworks)
            return superHiRes(Paintworks::render(bytes));
        if (auxType == kPntPackedScreen) {
            const auto screen
                = unpackScreen(bytes, SuperHiResScreen::kScreenSize, SuperHiResScreen::kScreenSize);
            return screen ? superHiRes(SuperHiResScreen::renderScreen(*screen)) : std::nullopt;
        }
        // Only kPntPreferred can reach this point, as isPictureType lets through just three
        // auxiliary types for PNT.
        if (const auto preferred = ApplePreferredFormat::parse(bytes))
            return superHiRes(preferred->render());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<Picture> Picture::forFile(
    const std::filesystem::path &path, std::uint32_t fileType, std::uint32_t auxType)
{
    // decode tests this again; asking here first avoids reading a whole file that could not be a
    // picture.
    if (!isPictureType(fileType, auxType))
        return std::nullopt;
    const auto bytes = readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return decode(*bytes, fileType, auxType);
}

} // namespace quillane::core
