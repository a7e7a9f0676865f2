// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillane::plugin::preview {

// Which icon image and which scale a maximum width asks for.
struct ThumbnailPlan {
    std::size_t imageIndex; // into the icon file, largest first
    double scale;
    double fontSize() const { return 20.5 * scale; }
};
ThumbnailPlan planThumbnail(double maximumWidth);

// The thumbnail's width and height in pixels for a maximum width: the width asked for (rounded;
// 128 normal, 256 large, 512 x-large, 1024 xx-large, and anything between), at most 1024; the
// icon image's own size when the width is not a number.
std::uint32_t thumbnailPixels(double maximumWidth, std::uint32_t iconPixels);

// Whether the file's extension is one the label is drawn for (every extension of the MIME type).
bool hasThumbnailExtension(
    const std::filesystem::path &path, std::string *upperCaseExtension = nullptr);

// The font the label is drawn with: a TTF file read directly (no font configuration needed).
std::filesystem::path labelFontPath();

// The archive icon at the size asked for with the file's extension drawn on it, as PNG; a NuFX
// file with another extension gets the bare icon; nothing for other files or when the icon
// cannot be read.
std::optional<std::vector<std::uint8_t>> generateThumbnail(const std::filesystem::path &archivePath,
    double maximumWidth, const std::filesystem::path &resourceDirectory);

} // namespace quillane::plugin::preview
