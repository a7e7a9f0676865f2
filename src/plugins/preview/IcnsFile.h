// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillane::plugin::preview {

// The images of an Apple icon file ("icns": big-endian element type and length after an
// 8-byte header), in file order. Only PNG-coded elements are images here; other elements
// (masks, tables of contents, old RLE forms) are skipped.
struct IcnsFile {
    struct Image {
        std::string type; // e.g. "ic09"
        std::vector<std::uint8_t> png;
    };
    std::vector<Image> images;

    // Nothing when the bytes are not an icon file; every element is checked against the end.
    static std::optional<IcnsFile> parse(std::span<const std::uint8_t> bytes);
};

} // namespace quillane::plugin::preview
