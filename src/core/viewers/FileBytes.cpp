// SPDX-License-Identifier: Apache-2.0
#include "core/viewers/FileBytes.h"

#include <cstdio>

namespace quillane::core {

std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path &path)
{
    // stdio rather than a stream: a folder or a read error is a value here, not an exception.
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return bytes;
}

} // namespace quillane::core
