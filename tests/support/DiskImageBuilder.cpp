// SPDX-License-Identifier: Apache-2.0
#include "support/DiskImageBuilder.h"

#include <algorithm>
#include <stdexcept>

namespace quillane::test {

namespace {

// Builds disk images in memory, byte by byte. The ProDOS builder only collects folders and files
// until build(), which first fixes the directory blocks of the whole tree, then writes the
// directories, allocating each file's blocks on the way, and last marks what is left as free. All
// of this hangs on next_, a block counter that only rises during a build, so the order of the
// steps decides the layout. The DOS 3.3 builder has no second pass: addFile() writes straight into
// the image and sectors go out in call order.
void put16(std::uint8_t *p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put24(std::uint8_t *p, std::uint32_t v)
{
    put16(p, v);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}

// The storage type goes in the high four bits and the name length in the low four, so 0xD with
// "STUFF" starts the entry with 0xD5. Four bits limit a name to 15 characters.
void putName(std::uint8_t *entry, std::uint8_t storage, const std::string &name)
{
    entry[0] = static_cast<std::uint8_t>((storage << 4) | (name.size() & 0x0F));
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 15), entry + 1);
}

// Thirteen entries of 39 bytes take 507 bytes, which fit a 512-byte block after its 4 bytes of
// links.
constexpr unsigned kEntryLength = 0x27;
constexpr unsigned kEntriesPerBlock = 13;

} // namespace

ProdosImageBuilder::ProdosImageBuilder(std::string volumeName, std::uint16_t totalBlocks)
    : volumeName_(std::move(volumeName))
    , totalBlocks_(totalBlocks)
    , image_(std::size_t(totalBlocks) * 512, 0)
{
    folders_.push_back({ volumeName_, -1, {}, {}, {}, 0, 0 });
}

// parent must be a number already given out, or 0 for the volume. The place in the parent's order
// decides the entry's slot in the directory.
int ProdosImageBuilder::addFolder(int parent, const std::string &name)
{
    folders_.push_back({ name, parent, {}, {}, {}, 0, 0 });
    const int id = static_cast<int>(folders_.size() - 1);
    folders_[parent].order.emplace_back(true, id);
    return id;
}

void ProdosImageBuilder::addFile(int parent, File file)
{
    files_.push_back(std::move(file));
    folders_[parent].order.emplace_back(false, static_cast<int>(files_.size() - 1));
}

// Blocks are handed out in rising order and never given back, so after the last call everything
// from next_ up is free.
std::uint16_t ProdosImageBuilder::allocate()
{
    if (next_ >= totalBlocks_)
        throw std::runtime_error("test volume is full");
    return next_++;
}

// The count of 512-byte blocks picks the storage type: 1 has the data block itself as key, 2 an
// index block over up to 256 data blocks, 3 a master index over such index blocks.
ProdosImageBuilder::Fork ProdosImageBuilder::writeFork(
    const std::vector<std::uint8_t> &bytes, bool sparse)
{
    Fork fork;
    fork.eof = static_cast<std::uint32_t>(bytes.size());
    // An empty fork still gets one block; 700 bytes give 1211 / 512 = 2.
    const std::size_t blocks = std::max<std::size_t>(1, (bytes.size() + 511) / 512);
    auto dataBlock = [&](std::size_t n) -> std::uint16_t {
        const std::size_t start = n * 512;
        const std::size_t end = std::min(bytes.size(), start + 512);
        const bool zero = std::all_of(
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(start, bytes.size())),
            bytes.begin() + static_cast<std::ptrdiff_t>(end),
            [](std::uint8_t b) { return b == 0; });
        // A hole is pointer 0, with no block allocated or counted. The fork's first block is
        // written even when all zero, so the key block of a one-block fork is never 0.
        if (sparse && zero && n > 0)
            return 0;
        const std::uint16_t b = allocate();
        ++fork.blocksUsed;
        if (start < bytes.size())
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                bytes.begin() + static_cast<std::ptrdiff_t>(end), block(b));
        return b;
    };
    // The low bytes of the pointers fill the first half of the index block and the high bytes the
    // second: block 0x0123 at index 5 puts 0x23 in byte 5 and 0x01 in byte 261.
    auto putPointer = [&](std::uint16_t index, std::size_t i, std::uint16_t b) {
        block(index)[i] = static_cast<std::uint8_t>(b);
        block(index)[i + 256] = static_cast<std::uint8_t>(b >> 8);
    };
    if (blocks == 1) {
        fork.storageType = 1;
        fork.keyBlock = dataBlock(0);
    } else if (blocks <= 256) {
        fork.storageType = 2;
        fork.keyBlock = allocate();
        ++fork.blocksUsed;
        for (std::size_t n = 0; n < blocks; ++n)
            putPointer(fork.keyBlock, n, dataBlock(n));
    } else {
        fork.storageType = 3;
        fork.keyBlock = allocate();
        ++fork.blocksUsed;
        // 300 blocks take two index blocks, the second with 44 pointers; without holes blocksUsed
        // is then 300 + 2 + 1 = 303.
        for (std::size_t m = 0; m * 256 < blocks; ++m) {
            const std::uint16_t index = allocate();
            ++fork.blocksUsed;
            putPointer(fork.keyBlock, m, index);
            for (std::size_t n = 0; n < 256 && m * 256 + n < blocks; ++n)
                putPointer(index, n, dataBlock(m * 256 + n));
        }
    }
    return fork;
}

// Gives a folder and all folders below it their directory blocks, depth first. This must be done
// before writeDirectory(), which needs a subfolder's first block and size for the entry in its
// parent, and the place of that entry for the subfolder's own header.
void ProdosImageBuilder::layOut(int id)
{
    Folder &folder = folders_[id];
    // The header takes slot 0, so 13 children need 14 slots and (14 + 12) / 13 = 2 blocks.
    const std::size_t slots = folder.order.size() + 1;
    const std::size_t count
        = id == 0 ? std::max<std::size_t>(4, (slots + 12) / 13) : (slots + 12) / 13;
    for (std::size_t i = 0; i < count; ++i)
        folders_[id].blocks.push_back(allocate());
    for (std::size_t slot = 1; slot < slots; ++slot) {
        const auto [isFolder, index] = folders_[id].order[slot - 1];
        if (isFolder) {
            folders_[index].entryBlock = folders_[id].blocks[slot / 13];
            // Entry numbers count from 1 within a block: slot 13 is entry 1 of the second block.
            folders_[index].entryNumber = static_cast<std::uint8_t>(slot % 13 + 1);
            layOut(index);
        }
    }
}

// Writes one directory and, on the way, the contents of its files and subfolders. The pointers
// into image_ stay good across the allocations because the image has its full size from the
// constructor on.
void ProdosImageBuilder::writeDirectory(int id)
{
    const Folder &folder = folders_[id];
    for (std::size_t i = 0; i < folder.blocks.size(); ++i) {
        std::uint8_t *b = block(folder.blocks[i]);
        // Links to the previous and next directory block, with 0 at either end of the chain.
        put16(b, i == 0 ? 0 : folder.blocks[i - 1]);
        put16(b + 2, i + 1 < folder.blocks.size() ? folder.blocks[i + 1] : 0);
    }
    std::uint8_t *header = block(folder.blocks[0]) + 4;
    putName(header, id == 0 ? 0xF : 0xE, folder.name);
    if (id != 0)
        header[0x10] = 0x75;
    put16(header + 0x18, 0x2A4C); // 2021-02-12
    header[0x1E] = 0xC3;
    header[0x1F] = kEntryLength;
    header[0x20] = kEntriesPerBlock;
    put16(header + 0x21, static_cast<std::uint32_t>(folder.order.size()));
    if (id == 0) {
        // The bitmap's first block, which must agree with where build() puts it.
        put16(header + 0x23, 6);
        put16(header + 0x25, totalBlocks_);
    } else {
        // A subfolder's header points back at its own entry in the parent, as noted when the tree
        // was laid out.
        put16(header + 0x23, folder.entryBlock);
        header[0x25] = folder.entryNumber;
        header[0x26] = kEntryLength;
    }
    for (std::size_t slot = 1; slot <= folder.order.size(); ++slot) {
        // Slot 14 lands in the second block at 4 + 1 * 39 = 43.
        std::uint8_t *e = block(folder.blocks[slot / 13]) + 4 + (slot % 13) * kEntryLength;
        const auto [isFolder, index] = folder.order[slot - 1];
        put16(e + 0x25, folder.blocks[0]);
        if (isFolder) {
            const Folder &sub = folders_[index];
            putName(e, 0xD, sub.name);
            e[0x10] = 0x0F;
            put16(e + 0x11, sub.blocks[0]);
            put16(e + 0x13, static_cast<std::uint32_t>(sub.blocks.size()));
            put24(e + 0x15, static_cast<std::uint32_t>(sub.blocks.size() * 512));
            e[0x1E] = 0xC3;
            writeDirectory(index);
            continue;
        }
        const File &file = files_[index];
        e[0x10] = file.fileType;
        put16(e + 0x18, file.date);
        put16(e + 0x1A, file.time);
        put16(e + 0x1C, file.caseFlags);
        e[0x1E] = file.access;
        put16(e + 0x1F, file.auxType);
        put16(e + 0x21, file.date);
        put16(e + 0x23, file.time);
        if (file.resource) {
            // An extended file's entry points at a key block that describes both forks, data at 0
            // and resource at 0x100. An empty resource fork that is present still takes this path.
            const std::uint16_t key = allocate();
            const Fork data = writeFork(file.data, file.sparse);
            const Fork rsrc = writeFork(*file.resource, file.sparse);
            std::uint8_t *k = block(key);
            for (const auto &[at, fork] : { std::pair { 0u, data }, std::pair { 0x100u, rsrc } }) {
                k[at] = fork.storageType;
                put16(k + at + 1, fork.keyBlock);
                put16(k + at + 3, fork.blocksUsed);
                put24(k + at + 5, fork.eof);
            }
            putName(e, 0x5, file.name);
            put16(e + 0x11, key);
            // Both forks and the key block itself; the entry's length is that of the key block,
            // since the real lengths stand inside it.
            put16(e + 0x13, static_cast<std::uint32_t>(data.blocksUsed + rsrc.blocksUsed + 1));
            put24(e + 0x15, 512);
        } else {
            const Fork data = writeFork(file.data, file.sparse);
            // The storage type is known only once the fork has been written.
            putName(e, data.storageType, file.name);
            put16(e + 0x11, data.keyBlock);
            put16(e + 0x13, data.blocksUsed);
            put24(e + 0x15, data.eof);
        }
    }
}

// Can be called again: image, counter and directory blocks are all reset first. The fixed blocks
// are taken without allocate(), so the volume must be large enough to hold them.
std::vector<std::uint8_t> ProdosImageBuilder::build()
{
    std::fill(image_.begin(), image_.end(), 0);
    next_ = 2;
    for (Folder &f : folders_)
        f.blocks.clear();
    // Volume directory blocks 2-5, the bitmap from block 6, then folders, then files.
    folders_[0].blocks = { 2, 3, 4, 5 };
    next_ = 6;
    // One bit a block makes 4096 blocks to a bitmap block; 280 blocks need 4375 / 4096 = 1.
    const std::uint16_t bitmapBlocks = static_cast<std::uint16_t>((totalBlocks_ + 4095) / 4096);
    next_ = static_cast<std::uint16_t>(6 + bitmapBlocks);
    const std::size_t rootSlots = folders_[0].order.size() + 1;
    // Four blocks hold the header and 51 entries. A 52nd entry makes 53 slots, and the fifth block
    // then comes from after the bitmap.
    for (std::size_t i = 4; i < (rootSlots + 12) / 13; ++i)
        folders_[0].blocks.push_back(allocate());
    for (std::size_t slot = 1; slot < rootSlots; ++slot) {
        const auto [isFolder, index] = folders_[0].order[slot - 1];
        if (isFolder) {
            folders_[index].entryBlock = folders_[0].blocks[slot / 13];
            folders_[index].entryNumber = static_cast<std::uint8_t>(slot % 13 + 1);
            layOut(index);
        }
    }
    // Must come before the bitmap, as it allocates the file blocks and so settles next_. In the
    // bitmap the high bit comes first: block 10 is bit 0x20 of byte 1.
    writeDirectory(0);
    // Free blocks are 1 bits.
    for (std::uint32_t b = next_; b < totalBlocks_; ++b)
        block(6)[b / 8] |= static_cast<std::uint8_t>(0x80 >> (b % 8));
    return image_;
}

Dos33ImageBuilder::Dos33ImageBuilder()
    : image_(143360, 0)
{
    std::uint8_t *vtoc = sector(17, 0);
    vtoc[0x00] = 4;
    vtoc[0x01] = 17;
    vtoc[0x02] = 15;
    vtoc[0x03] = 3;
    vtoc[0x06] = 254;
    vtoc[0x27] = 122;
    vtoc[0x30] = 18;
    vtoc[0x31] = 1;
    vtoc[0x34] = 35;
    vtoc[0x35] = 16;
    vtoc[0x36] = 0x00;
    vtoc[0x37] = 0x01;
    // Chains the catalog from sector 15 down to sector 1, whose link of 0, 0 ends it.
    for (unsigned s = 15; s >= 1; --s) {
        std::uint8_t *cat = sector(17, s);
        cat[1] = s > 1 ? 17 : 0;
        cat[2] = static_cast<std::uint8_t>(s > 1 ? s - 1 : 0);
    }
}

// Goes from track 18, sector 15 down to sector 0, then on to the next track. Tracks up to 17 are
// never handed out, which keeps files off the catalog; 17 * 16 = 272 sectors are available.
std::pair<unsigned, unsigned> Dos33ImageBuilder::allocate()
{
    if (nextTrack_ >= 35)
        throw std::runtime_error("test disk is full");
    const std::pair<unsigned, unsigned> at { nextTrack_, nextSector_ };
    if (nextSector_ == 0) {
        nextSector_ = 15;
        ++nextTrack_;
    } else {
        --nextSector_;
    }
    return at;
}

void Dos33ImageBuilder::addFile(
    const std::string &name, std::uint8_t type, const std::vector<std::uint8_t> &raw)
{
    // Seven entries of 35 bytes fill a sector from 0x0B to its end. The eighth file goes to sector
    // 14, and the 105th takes the last slot of sector 1, the end of the catalog.
    const unsigned catalogSector = 15 - entries_ / 7;
    std::uint8_t *e = sector(17, catalogSector) + 0x0B + (entries_ % 7) * 0x23;
    ++entries_;
    const std::size_t dataSectors = std::max<std::size_t>(1, (raw.size() + 255) / 256);
    std::pair<unsigned, unsigned> list = allocate();
    e[0] = static_cast<std::uint8_t>(list.first);
    e[1] = static_cast<std::uint8_t>(list.second);
    e[2] = type;
    // Names are cut or padded with spaces to 30 characters, with the high bit set: 'A' is stored
    // as 0xC1.
    for (std::size_t i = 0; i < 30; ++i)
        e[3 + i] = static_cast<std::uint8_t>((i < name.size() ? name[i] : ' ') | 0x80);
    std::size_t sectors = 1;
    for (std::size_t n = 0; n < dataSectors; ++n) {
        // A list sector holds 122 pairs. Before data sector 122 a new one is allocated, linked
        // from the old one and marked with the number of the first data sector it lists.
        if (n > 0 && n % 122 == 0) {
            const auto next = allocate();
            ++sectors;
            std::uint8_t *old = sector(list.first, list.second);
            old[1] = static_cast<std::uint8_t>(next.first);
            old[2] = static_cast<std::uint8_t>(next.second);
            list = next;
            put16(sector(list.first, list.second) + 5, static_cast<std::uint32_t>(n));
        }
        const auto data = allocate();
        ++sectors;
        std::uint8_t *l = sector(list.first, list.second);
        l[0x0C + 2 * (n % 122)] = static_cast<std::uint8_t>(data.first);
        l[0x0D + 2 * (n % 122)] = static_cast<std::uint8_t>(data.second);
        const std::size_t start = n * 256;
        if (start < raw.size())
            std::copy(raw.begin() + static_cast<std::ptrdiff_t>(start),
                raw.begin() + static_cast<std::ptrdiff_t>(std::min(raw.size(), start + 256)),
                sector(data.first, data.second));
    }
    // The count includes the list sectors: 2500 bytes take 10 data sectors and 1 list, so 11.
    put16(e + 0x21, static_cast<std::uint32_t>(sectors));
}

std::vector<std::uint8_t> Dos33ImageBuilder::toProdosOrder(
    const std::vector<std::uint8_t> &dosOrder)
{
    // Where each DOS sector of a track goes, in units of 256 bytes: sector 1 moves to 14 * 256 =
    // 3584, and block 0 is made of sectors 0 and 14. The table is its own inverse.
    static constexpr unsigned kHalf[16] = { 0, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 15 };
    std::vector<std::uint8_t> out(dosOrder.size(), 0);
    for (std::size_t t = 0; t < dosOrder.size() / 4096; ++t)
        for (unsigned s = 0; s < 16; ++s)
            std::copy_n(dosOrder.begin() + static_cast<std::ptrdiff_t>((t * 16 + s) * 256), 256,
                out.begin() + static_cast<std::ptrdiff_t>(t * 4096 + kHalf[s] * 256));
    return out;
}

} // namespace quillane::test
