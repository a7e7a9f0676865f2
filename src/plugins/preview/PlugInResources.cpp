// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/PlugInResources.h"

#include <dlfcn.h>
#include <fstream>

namespace quillane::plugin {

std::filesystem::path libraryFileOf(const void *anchor)
{
    Dl_info info {};
    if (::dladdr(anchor, &info) == 0 || !info.dli_fname)
        return {};
    std::error_code error;
    auto library = std::filesystem::canonical(info.dli_fname, error);
    if (error)
        return std::filesystem::path(info.dli_fname);
    return library;
}

std::filesystem::path resourceDirectoryOf(const void *anchor)
{
    const std::filesystem::path library = libraryFileOf(anchor);
    if (library.empty())
        return {};
    return library.parent_path() / "Resources";
}

std::optional<std::vector<std::uint8_t>> readResource(
    const std::filesystem::path &directory, const std::string &name)
{
    std::ifstream in(directory / name, std::ios::binary);
    if (!in)
        return std::nullopt;
    // In blocks: a resource is tens of kilobytes, and a byte at a time costs more than the
    // rest of a small archive's page.
    std::vector<std::uint8_t> bytes;
    char block[16384];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.insert(bytes.end(), block, block + in.gcount());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace quillane::plugin
