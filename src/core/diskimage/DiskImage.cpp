// SPDX-License-Identifier: Apache-2.0
#include "core/diskimage/DiskImage.h"

#include "core/diskimage/Dos33Volume.h"
#include "core/diskimage/ProdosVolume.h"
#include "core/item/NuFXAttributeBlock.h"

#include <algorithm>
#include <cctype>

namespace quillane::core {

namespace {

// Decides from a name, a size or a 2IMG header whether bytes can hold a disk image, then opens
// them as a ProDOS or DOS 3.3 volume. A layout comes first, from layoutForFileName or
// layoutForDiskRecord. open takes it with the bytes, probes each listed sector order and keeps the
// one that fits together with the volume's listing. After that, readFork takes entry indexes from
// that listing and reads through a DiskDevice built over the kept bytes.
std::string lowerExtension(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(name.substr(dot + 1));
    for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at)
{
    // The caller must make sure that four bytes exist from at. The top byte is cast before its
    // shift, as 0x80 or more shifted by 24 does not fit a signed int.
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16))
        | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool wholeBlocks(std::uint64_t size)
{
    // The volume directory starts in block 2, so fewer than three blocks (1,536 bytes) cannot hold
    // a volume.
    return size >= 3 * 512 && size % 512 == 0 && size <= kLargestProdosVolume;
}

constexpr std::size_t kTwoImgHeader = 64;

std::optional<DiskImageLayout> twoImgLayout(std::span<const std::uint8_t> bytes)
{
    // The size test has to come first: it covers the four-byte compare and the header reads below,
    // which go up to byte 0x1F.
    if (bytes.size() < kTwoImgHeader || !std::equal(bytes.begin(), bytes.begin() + 4, "2IMG"))
        return std::nullopt;
    const std::uint32_t format = le32(bytes, 0x0C);
    const std::uint32_t blocks = le32(bytes, 0x14);
    const std::uint64_t offset = le32(bytes, 0x18);
    std::uint64_t length = le32(bytes, 0x1C);
    // With 280 blocks the length becomes 280 * 512 = 143,360. A zero length with format 0 is not
    // filled in and fails the 140K test below.
    if (length == 0 && format == 1)
        length = std::uint64_t(blocks) * 512; // some writers leave the length out
    // Testing the offset first keeps the subtraction from wrapping around when the offset lies
    // past the end.
    if (offset < 52 || offset > bytes.size() || length > bytes.size() - offset)
        return std::nullopt;
    DiskImageLayout layout { offset, length, {} };
    if (format == 1 && wholeBlocks(length))
        layout.orders = { SectorOrder::ProDOS };
    else if (format == 0 && length == kFloppy140K)
        layout.orders = { SectorOrder::DOS, SectorOrder::ProDOS };
    else
        return std::nullopt; // nibble images are not read
    return layout;
}

} // namespace

DiskImageLayout DiskImage::layoutForDiskRecord(std::uint64_t size)
{
    return { 0, std::min(size, kLargestProdosVolume), { SectorOrder::ProDOS } };
}

bool DiskImage::mayBeImageFile(std::string_view name, std::uint64_t size)
{
    const std::string ext = lowerExtension(name);
    if (ext == "po" || ext == "hdv")
        return wholeBlocks(size);
    if (ext == "do" || ext == "dsk")
        return size == kFloppy140K;
    if (ext == "2mg" || ext == "2img")
        return size > kTwoImgHeader && size <= kLargestProdosVolume + 65536;
    return false;
}

bool DiskImage::mayHoldImage(std::uint64_t size)
{
    return size >= 3 * 512 && size <= kLargestProdosVolume + 65536;
}

bool DiskImage::mayBeImage(
    std::string_view fileName, std::uint64_t size, const std::function<bool()> &isDiskRecord)
{
    if (!mayHoldImage(size))
        return false;
    if (mayBeImageFile(fileName, size))
        return true;
    // The callback comes last because it may cost more than the tests above. It must be callable,
    // since an empty std::function throws when called.
    return size % 512 == 0 && isDiskRecord();
}

// A NuFX disk record keeps its block size as storage type. The two bytes are read here rather
// than through the attribute block's readers, so the image readers stay buildable on their own
// (the fuzz targets are made from this folder's sources alone).
bool DiskImage::isDiskRecordBlock(std::span<const std::uint8_t> block)
{
    constexpr std::size_t at = nufxblock::kStorageTypeOffset;
    return block.size() >= at + 2 && (block[at] | block[at + 1] << 8) == 512;
}

std::optional<DiskImageLayout> DiskImage::layoutForFileName(
    std::string_view name, std::span<const std::uint8_t> bytes)
{
    if (!mayBeImageFile(name, bytes.size()))
        return std::nullopt;
    const std::string ext = lowerExtension(name);
    if (ext == "po" || ext == "hdv")
        return DiskImageLayout { 0, bytes.size(), { SectorOrder::ProDOS } };
    if (ext == "do" || ext == "dsk")
        // .dsk is DOS order more often than not, but both are seen: the probe decides.
        return DiskImageLayout { 0, bytes.size(), { SectorOrder::DOS, SectorOrder::ProDOS } };
    return twoImgLayout(bytes);
}

std::optional<DiskImage> DiskImage::open(
    std::vector<std::uint8_t> bytes, const DiskImageLayout &layout)
{
    // Checked again here because layoutForDiskRecord works from a stated size alone, which may be
    // more than the bytes at hand.
    if (layout.offset > bytes.size() || layout.length > bytes.size() - layout.offset)
        return std::nullopt;
    const std::span<const std::uint8_t> data(bytes.data() + layout.offset, layout.length);
    std::optional<SectorOrder> prodos;
    std::optional<SectorOrder> dos;
    int bestDos = 0;
    for (SectorOrder order : layout.orders) {
        const DiskDevice device(data, order);
        if (!prodos && ProdosVolume::probe(device))
            prodos = order;
        // The VTOC is on track 17, so a device needs at least 18 tracks to be worth probing for
        // DOS.
        if (device.trackCount() >= 18) {
            const int score = Dos33Volume::probe(device);
            // Only a higher score replaces the earlier one, so on a tie the order listed first
            // wins.
            if (score > bestDos) {
                bestDos = score;
                dos = order;
            }
        }
    }
    if (!prodos && !dos)
        return std::nullopt;
    DiskImage image;
    // Offset, length, bytes and order must all be set before device() is called, as it builds its
    // view from these four members.
    image.offset_ = layout.offset;
    image.length_ = layout.length;
    image.bytes_ = std::move(bytes);
    // A disk that reads both ways (made by a hybrid utility) is shown as ProDOS.
    image.order_ = prodos ? *prodos : *dos;
    const DiskDevice device = image.device();
    image.listing_ = prodos ? ProdosVolume::list(device) : Dos33Volume::list(device);
    return image;
}

DiskDevice DiskImage::device() const
{
    // Built anew on each call, so no stored view has to be kept in step when the image is moved.
    return DiskDevice(std::span<const std::uint8_t>(bytes_.data() + offset_, length_), order_);
}

std::vector<std::uint8_t> DiskImage::readFork(
    std::size_t entry, DiskFork fork, std::string *problem) const
{
    // A bad index or a directory gives an empty result and leaves *problem as it was.
    if (entry >= listing_.entries.size() || listing_.entries[entry].isDirectory)
        return {};
    const DiskEntry &e = listing_.entries[entry];
    if (listing_.fileSystem == DiskFileSystem::DOS33)
        return fork == DiskFork::Data ? Dos33Volume::readFork(device(), e, problem)
                                      : std::vector<std::uint8_t> {};
    return ProdosVolume::readFork(device(), e, fork, problem);
}

} // namespace quillane::core
