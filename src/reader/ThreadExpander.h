// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillane::reader {

// Expands one NuFX thread held in memory: uncompressed (format 0), ShrinkIt's LZW/1 (2) and
// LZW/2 (3). The plug-ins need this for disk images only: a listing of what a disk holds
// needs its blocks, which NuFX keeps compressed. Nothing for other formats or damaged data;
// never more than uncompressedSize bytes, which callers cap.
std::optional<std::vector<std::uint8_t>> expandThread(
    std::span<const std::uint8_t> compressed, std::uint16_t format, std::uint32_t uncompressedSize);

} // namespace quillane::reader
