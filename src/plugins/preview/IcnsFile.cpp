// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/IcnsFile.h"

#include <algorithm>

namespace quillane::plugin::preview {

namespace {

// Picks the PNG images out of an icon file by walking its elements, each a four-byte type, a
// four-byte length that includes this header, and the data. A length that cannot be right ends the
// walk, and the images found before it are kept.
constexpr std::uint8_t kPngSignature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };

std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16)
        | (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
}

} // namespace

std::optional<IcnsFile> IcnsFile::parse(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 8 || !std::equal(bytes.begin(), bytes.begin() + 4, "icns"))
        return std::nullopt;
    // The smaller of the real and the stated size wins, so neither a cut file nor trailing bytes
    // are read past.
    const std::size_t end = std::min<std::size_t>(bytes.size(), bigEndian32(bytes, 4));
    IcnsFile file;
    for (std::size_t at = 8; at + 8 <= end;) {
        const std::uint32_t length = bigEndian32(bytes, at + 4);
        // A length of 0 would keep the walk in place for ever. The loop keeps at below end, so the
        // subtraction cannot wrap.
        if (length < 8 || length > end - at)
            break;
        const auto data = bytes.subspan(at + 8, length - 8);
        if (data.size() >= sizeof kPngSignature
            && std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin()))
            file.images.push_back({ std::string(bytes.begin() + at, bytes.begin() + at + 4),
                { data.begin(), data.end() } });
        at += length;
    }
    return file;
}

} // namespace quillane::plugin::preview
