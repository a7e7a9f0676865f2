// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/PlugInResources.h"

#include "platform/WholeIO.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane::plugin {

// Finds the resource folder beside the library that holds a given address, and reads whole files
// from such a folder. The folder is derived from the library's path, and an unknown library stays
// an empty path all the way. Failure to open or read a file gives no value rather than partial
// bytes.
std::filesystem::path libraryFileOf(const void *anchor)
{
    Dl_info info {};
    if (::dladdr(anchor, &info) == 0 || !info.dli_fname)
        return {};
    // A path that cannot be resolved is still returned as the loader gave it.
    std::error_code error;
    auto library = std::filesystem::canonical(info.dli_fname, error);
    if (error)
        return std::filesystem::path(info.dli_fname);
    return library;
}

std::filesystem::path resourceDirectoryOf(const void *anchor)
{
    const std::filesystem::path library = libraryFileOf(anchor);
    // An empty path joined with the folder name would become the relative path "Resources", looked
    // up in the working directory.
    if (library.empty())
        return {};
    return library.parent_path() / "Resources";
}

std::optional<std::vector<std::uint8_t>> readResource(
    const std::filesystem::path &directory, const std::string &name)
{
    const int descriptor = ::open((directory / name).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    // Read at once at its size (a resource is tens of kilobytes), by blocks after that should
    // it have grown.
    struct stat status { };
    std::size_t piece = 16384;
    // The extra byte lets an unchanged file end the loop in one pass: 100 bytes are asked for as
    // 101, and the short read shows the end.
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        piece = static_cast<std::size_t>(status.st_size) + 1;
    std::vector<std::uint8_t> bytes;
    for (;;) {
        const std::size_t held = bytes.size();
        bytes.resize(held + piece);
        const auto got = platform::readUpTo(descriptor, { bytes.data() + held, piece });
        if (!got) {
            ::close(descriptor);
            return std::nullopt;
        }
        // Drops the part of the buffer that the read did not fill, so the next block follows on
        // directly.
        bytes.resize(held + *got);
        if (*got < piece)
            break;
        piece = 16384;
    }
    ::close(descriptor);
    return bytes;
}

} // namespace quillane::plugin
