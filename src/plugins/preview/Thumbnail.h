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

// Upper-case extensions that get a thumbnail.
bool hasThumbnailExtension(
    const std::filesystem::path &path, std::string *upperCaseExtension = nullptr);

// The font the label is drawn with: a TTF file read directly (no font configuration needed).
std::filesystem::path labelFontPath();

// The archive icon with the file's extension drawn on it, as PNG; nothing for other extensions
// or when the icon cannot be read.
std::optional<std::vector<std::uint8_t>> generateThumbnail(const std::filesystem::path &archivePath,
    double maximumWidth, const std::filesystem::path &resourceDirectory);

} // namespace quillane::plugin::preview
