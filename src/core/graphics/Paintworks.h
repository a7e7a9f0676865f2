// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/graphics/RgbaImage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quillane::core {

// Paintworks pictures (PNT $C0/$0000): a 16-colour palette, a background colour word, 16
// patterns, then PackBytes of 320-mode lines of 160 bytes, as many as the painting is long
// (200 for a screen, 396 for a full page).
namespace Paintworks {

inline constexpr std::size_t kPixelsOffset = 0x222;
inline constexpr std::uint32_t kLongestPage = 396;

// Nothing when the header is cut short, the packed data ends inside a chunk, or it makes
// less than one line; data past the longest page is dropped.
std::optional<RgbaImage> render(std::span<const std::uint8_t> file);

} // namespace Paintworks

} // namespace quillane::core
