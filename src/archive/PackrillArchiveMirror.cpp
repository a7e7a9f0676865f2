// SPDX-License-Identifier: Apache-2.0
// Adding a file of the work mirror: its content, its resource fork attribute and, for an
// option list the NuFX block could not hold, our own attribute with the whole list.
#include "archive/PackrillArchive.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <fstream>
#include <iterator>

namespace quillane::archive {

namespace fs = std::filesystem;

bool PackrillArchive::addItem(
    const PackrillArchiveItem &item, const fs::path &path, Error *error, std::uint32_t *recordIndex)
{
    setError(error, {});
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) {
        Error e;
        e.domain = kCocoaErrorDomain;
        e.code = 260; // no such file
        e.description = "The file \"" + path.filename().string() + "\" could not be read.";
        e.failureReason = "It is not a regular file.";
        setError(error, std::move(e));
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> data(
        (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        Error e;
        e.domain = kCocoaErrorDomain;
        e.code = 256; // unknown read error
        e.description = "The file \"" + path.filename().string() + "\" could not be read.";
        setError(error, std::move(e));
        return false;
    }
    const auto resourceFork
        = platform::getExtendedAttribute(path, platform::kResourceForkAttribute);

    PackrillArchiveItem whole = item;
    if (whole.optionListIsPartial()) {
        if (auto list = platform::getExtendedAttribute(path, core::kOptionListAttribute))
            whole.restoreOptionList(*list);
    }
    std::optional<std::span<const std::uint8_t>> rsrc;
    if (resourceFork)
        rsrc = std::span<const std::uint8_t>(*resourceFork);
    return addItemWithForks(whole, data, rsrc, error, recordIndex);
}

} // namespace quillane::archive
