// SPDX-License-Identifier: Apache-2.0
#include "plugins/common/DiskImageContents.h"

#include "reader/ThreadExpander.h"

namespace quillane::plugin {

namespace {

// Lists what a disk image stored in an archive record holds. Checks on name and size come first,
// then the thread is copied from the archive, expanded in memory and opened as an image, whose
// entries become rows under the volume's name. A step that fails ends the work with nothing.
std::string lastComponent(const std::string &name, std::uint16_t fileSysInfo)
{
    // The low byte of the info word is the separator: 0x003A is ':', so "A:B" gives "B". Another
    // character leaves the name whole.
    const char separator = static_cast<char>(fileSysInfo);
    const auto at = (separator == ':' || separator == '/' || separator == '\\')
        ? name.rfind(separator)
        : std::string::npos;
    return at == std::string::npos ? name : name.substr(at + 1);
}

} // namespace

std::optional<std::vector<DiskImageRow>> diskImageContents(
    const reader::PackrillArchive &archive, const reader::PackrillArchiveItem &item)
{
    const reader::ThreadDescriptor &thread = item.dataDescriptor;
    const std::string name
        = lastComponent(item.fileName.value_or(std::string {}), item.file_sys_info);
    if (!item.isDisk && !core::DiskImage::mayBeImageFile(name, thread.uncompressedSize))
        return std::nullopt;
    const std::uint32_t size = thread.uncompressedSize;
    // Bounds the expanded size before memory is spent on it; the least is 1536 bytes.
    if (size < 3 * 512 || size > core::kLargestProdosVolume + 65536)
        return std::nullopt;
    // The compressed thread can be no larger than what it expands to, plus chunk headers.
    if (thread.compressedSize > std::uint64_t(size) + size / 64 + 64)
        return std::nullopt;
    // For an expanded size of 143360 the test above lets through at most 143360 + 2240 + 64 =
    // 145664 bytes.
    const auto compressed = archive.copyOfBytes(thread.startMark, thread.compressedSize);
    if (!compressed)
        return std::nullopt;
    auto bytes = reader::expandThread(*compressed, thread.compressedDataFormat, size);
    if (!bytes)
        return std::nullopt;
    std::optional<core::DiskImage> image;
    if (item.isDisk) {
        // The layout comes from the size and not from the bytes, because the other argument may
        // already have been moved from when this one is evaluated.
        image
            = core::DiskImage::open(std::move(*bytes), core::DiskImage::layoutForDiskRecord(size));
    } else if (auto layout = core::DiskImage::layoutForFileName(name, *bytes)) {
        image = core::DiskImage::open(std::move(*bytes), *layout);
    }
    if (!image)
        return std::nullopt;
    const core::DiskListing &listing = image->listing();
    std::vector<DiskImageRow> rows;
    rows.reserve(listing.entries.size() + 1);
    DiskImageRow volume;
    volume.components = { listing.volumeName };
    volume.isDirectory = true;
    volume.creationDate = listing.creationDate;
    rows.push_back(volume);
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const core::DiskEntry &e = listing.entries[i];
        DiskImageRow row;
        row.components = listing.pathComponents(i);
        row.components.insert(row.components.begin(), listing.volumeName);
        row.isDirectory = e.isDirectory;
        row.fileType = e.fileType;
        row.auxType = e.auxType;
        row.creationDate = e.creationDate;
        row.modificationDate = e.modificationDate;
        // Widened before the addition, so the sum of both forks is made in 64 bits.
        row.size = std::uint64_t(e.dataLength) + e.resourceLength;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace quillane::plugin
