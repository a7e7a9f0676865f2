// SPDX-License-Identifier: Apache-2.0
#include "app/window/ArchiveSize.h"

#include "core/tree/NUTreeObject.h"

#include "platform/FileAttributes.h"
#include "platform/FileOperations.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <system_error>
#include <vector>

namespace quillane::app {

std::uint64_t archiveSizeKiB(const std::filesystem::path &mirror)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (mirror.empty() || !fs::is_directory(mirror, ec))
        return 0;
    std::uint64_t bytes = 0;
    fs::recursive_directory_iterator walk(
        mirror, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && walk != end; walk.increment(ec)) {
        const fs::path &path = walk->path();
        // Hidden files are never stored (the save leaves them out), and a companion holds the
        // resource fork that is counted with its file; hidden folders are still walked, as
        // the save walks them.
        if (!platform::isEntryName(path.filename().string()) && !walk->is_directory(ec))
            continue;
        const auto attributes = platform::fileAttributes(path);
        if (!attributes || attributes->isDirectory)
            continue;
        bytes += attributes->size;
        if (const auto fork
            = platform::extendedAttributeSize(path, platform::kResourceForkAttribute);
            fork && *fork > 0)
            bytes += *fork;
    }
    return bytes / 1024;
}

std::uint64_t archiveSizeKiB(const core::TreeRoots &roots)
{
    std::uint64_t bytes = 0;
    std::vector<const core::NUTreeObject *> pending;
    for (const auto &root : roots)
        pending.push_back(root.get());
    while (!pending.empty()) {
        const core::NUTreeObject *node = pending.back();
        pending.pop_back();
        if (node->isMirrorFile()) {
            if (platform::isEntryName(node->fileName()))
                bytes += node->size();
            continue; // a disk image's contents are in its file
        }
        if (node->isLeaf() || node->isDiskImage())
            continue; // a damaged record's row: no file
        if (const auto *children = node->children()) {
            for (const auto &child : *children)
                pending.push_back(static_cast<const core::NUTreeObject *>(child.get()));
        }
    }
    return bytes / 1024;
}

} // namespace quillane::app
