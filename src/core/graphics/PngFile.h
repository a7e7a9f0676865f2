// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "core/graphics/RgbaImage.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace quillane::core {

// PNG through libpng, for pictures leaving the program (quillane-tool view --image, the
// preview's Export Image...) and for reading golden images back in tests.
namespace PngFile {

std::optional<std::vector<std::uint8_t>> encode(const RgbaImage &image);

// Writes the whole PNG to a temporary file beside path and renames it over path, so a failed
// write never leaves half a picture under the chosen name.
bool write(const std::filesystem::path &path, const RgbaImage &image, Error *error = nullptr);

// Nothing for a file that is not a PNG or is larger than maxSide pixels on a side.
std::optional<RgbaImage> decode(std::span<const std::uint8_t> png, std::uint32_t maxSide = 4096);

} // namespace PngFile

} // namespace quillane::core
