// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/graphics/AppleColours.h"
#include "core/graphics/RgbaImage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quillane::core {

// The Apple II hi-res page (280 x 192, 8 KB with screen holes), drawn at 280 x 192.
namespace HiResScreen {

inline constexpr std::size_t kPageSize = 8192;
// The last 8 bytes are a screen hole and are often left out of files.
inline constexpr std::size_t kShortestPage = 8184;
inline constexpr std::uint32_t kWidth = 280;
inline constexpr std::uint32_t kHeight = 192;

// Where line y (0-191) starts in a page; double hi-res uses the same layout in both halves.
constexpr std::size_t lineOffset(std::uint32_t y)
{
    return ((y & 7u) << 10) + (((y >> 3) & 7u) << 7) + (y >> 6) * 40u;
}

// Nothing when the page is shorter than kShortestPage; bytes past kPageSize are ignored.
std::optional<RgbaImage> render(std::span<const std::uint8_t> page, PictureRendering rendering);

} // namespace HiResScreen

} // namespace quillane::core
