// SPDX-License-Identifier: Apache-2.0
#include "core/diskimage/DiskImage.h"
#include "core/diskimage/Dos33Volume.h"
#include "core/diskimage/ProdosVolume.h"
#include "support/DiskImageBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numeric>

using namespace quillane;
using namespace quillane::core;
using quillane::test::Dos33ImageBuilder;
using quillane::test::ProdosImageBuilder;

namespace {

// Checks the reading of ProDOS and DOS 3.3 disk images against volumes that builders make in
// memory. A layout, chosen from a file name or a record size, tells DiskImage how to open the
// bytes; the open image then gives a listing, and an index into that listing selects the file
// whose fork is read. The sample structs keep the source bytes beside the finished image, so tests
// can compare what was read with what went in. The damage tests patch copies of the images at
// fixed offsets and look at the problems reported.
std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed)
{
    std::vector<std::uint8_t> bytes(size);
    // The term i * 31 repeats every 256 bytes, so i >> 9 is what makes one 512-byte block differ
    // from the next: with seed 1, byte 0 is 7 and byte 512 is 8. Without it, two neighbouring
    // blocks read in the wrong order would go unnoticed.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 31 + seed * 7 + (i >> 9)) & 0xFF);
    return bytes;
}

// The slash is added only when something stands before it, so an entry of the volume directory has
// no leading slash.
std::string joined(const DiskListing &listing, std::size_t index)
{
    std::string path;
    for (const auto &c : listing.pathComponents(index))
        path += (path.empty() ? "" : "/") + c;
    return path;
}

// The map sorts by byte value, so a list compared with its keys must be in that order, capitals
// before lower case. If two entries had the same path, the later index would remain.
std::map<std::string, std::size_t> byPath(const DiskListing &listing)
{
    std::map<std::string, std::size_t> paths;
    for (std::size_t i = 0; i < listing.entries.size(); ++i)
        paths[joined(listing, i)] = i;
    return paths;
}

// The volume the ProDOS tests share: nested folders, a tree file (over 128 KB), an extended
// file, a sparse file, a seedling with lower-case flags and an empty file.
struct SampleVolume {
    std::vector<std::uint8_t> tree = pattern(200000, 1);
    std::vector<std::uint8_t> data = pattern(3000, 2);
    std::vector<std::uint8_t> resource = pattern(700, 3);
    std::vector<std::uint8_t> sparse;
    std::vector<std::uint8_t> image;

    SampleVolume()
    {
        // Only the two ends hold data. The 140000 bytes span 274 blocks, more than the 256 that
        // one index block can address, so this is also a tree file, and its last bytes hang from
        // the second index block.
        sparse.assign(140000, 0);
        std::fill_n(sparse.begin(), 10, 0x11);
        std::fill_n(sparse.end() - 10, 10, 0x22);
        ProdosImageBuilder builder("SAMPLE.VOL", 1600);
        // The first argument is the parent folder's number as addFolder returned it, with 0 for
        // the volume directory, so a parent has to be added before its contents.
        const int games = builder.addFolder(0, "GAMES");
        const int deep = builder.addFolder(builder.addFolder(games, "ARCADE"), "DEEP");
        // Date word 2021-02-12 (year 121 read as 2021), 13:45.
        builder.addFile(0, { "BIG.TREE", 0x06, 0x2000, 0xC3, tree, {}, false, 0xF24C, 0x0D2D });
        // The sixth value is the resource fork; giving one makes this an extended file, which the
        // listing shows as storage type 5.
        builder.addFile(games, { "FORKED", 0xB3, 0xDB07, 0xE3, data, resource });
        builder.addFile(deep, { "HOLES", 0x04, 0x0000, 0x21, sparse, {}, true });
        // In 0xFE00 the top bit says that case flags are present and the next six bits mark the
        // six letters of README as lower case, so the listing gives readme.
        builder.addFile(
            deep, { "README", 0x04, 0x0000, 0xC3, { 'H', 'i', 0x0D }, {}, false, 0, 0, 0xFE00 });
        // No date is passed here, and the listing test expects the entry to have no creation date.
        builder.addFile(0, { "EMPTY", 0x04, 0, 0xC3, {} });
        image = builder.build();
    }
};

} // namespace

TEST(ProdosVolumeTest, ListsFoldersAndFilesWithTheirAttributes)
{
    const SampleVolume sample;
    auto image = DiskImage::open(sample.image, DiskImage::layoutForDiskRecord(sample.image.size()));
    ASSERT_TRUE(image);
    const DiskListing &listing = image->listing();
    EXPECT_EQ(listing.fileSystem, DiskFileSystem::ProDOS);
    EXPECT_EQ(listing.volumeName, "SAMPLE.VOL");
    EXPECT_EQ(listing.totalBlocks, 1600u);
    // The streamed text is evaluated only when the check fails, and then there is at least one
    // problem for front() to return.
    EXPECT_TRUE(listing.problems.empty()) << listing.problems.front();
    const auto paths = byPath(listing);
    const std::vector<std::string> expected
        = { "BIG.TREE", "EMPTY", "GAMES", "GAMES/ARCADE", "GAMES/ARCADE/DEEP",
              "GAMES/ARCADE/DEEP/HOLES", "GAMES/ARCADE/DEEP/readme", "GAMES/FORKED" };
    std::vector<std::string> got;
    for (const auto &[path, index] : paths)
        got.push_back(path);
    EXPECT_EQ(got, expected);
    // A folder comes before its contents.
    EXPECT_LT(paths.at("GAMES/ARCADE"), paths.at("GAMES/ARCADE/DEEP/HOLES"));

    const DiskEntry &tree = listing.entries[paths.at("BIG.TREE")];
    EXPECT_EQ(tree.storageType, 3);
    EXPECT_EQ(tree.fileType, 0x06);
    EXPECT_EQ(tree.auxType, 0x2000);
    EXPECT_EQ(tree.dataLength, 200000u);
    ASSERT_TRUE(tree.modificationDate);
    const std::time_t t = static_cast<std::time_t>(*tree.modificationDate);
    std::tm local {};
    // A ProDOS date has no time zone and is read as local time. Breaking it down in the same zone
    // gives 13:45 again wherever the test runs.
    localtime_r(&t, &local);
    EXPECT_EQ(local.tm_year + 1900, 2021);
    EXPECT_EQ(local.tm_mon + 1, 2);
    EXPECT_EQ(local.tm_mday, 12);
    EXPECT_EQ(local.tm_hour, 13);
    EXPECT_EQ(local.tm_min, 45);

    const DiskEntry &forked = listing.entries[paths.at("GAMES/FORKED")];
    EXPECT_EQ(forked.storageType, 5);
    EXPECT_TRUE(forked.hasResourceFork);
    EXPECT_EQ(forked.dataLength, 3000u);
    EXPECT_EQ(forked.resourceLength, 700u);
    EXPECT_EQ(forked.access, 0xE3);
    EXPECT_TRUE(listing.entries[paths.at("GAMES/ARCADE")].isDirectory);
    EXPECT_FALSE(listing.entries[paths.at("EMPTY")].creationDate);
    EXPECT_EQ(listing.entries[paths.at("GAMES/ARCADE/DEEP/HOLES")].access, 0x21);
}

TEST(ProdosVolumeTest, ReadsEveryKindOfFileByteForByte)
{
    const SampleVolume sample;
    auto image = DiskImage::open(sample.image, DiskImage::layoutForDiskRecord(sample.image.size()));
    ASSERT_TRUE(image);
    const auto paths = byPath(image->listing());
    const struct {
        const char *path;
        DiskFork fork;
        // A reference avoids copying the large files, so sample has to outlive this array.
        const std::vector<std::uint8_t> &bytes;
    } cases[] = {
        { "BIG.TREE", DiskFork::Data, sample.tree },
        { "GAMES/FORKED", DiskFork::Data, sample.data },
        { "GAMES/FORKED", DiskFork::Resource, sample.resource },
        { "GAMES/ARCADE/DEEP/HOLES", DiskFork::Data, sample.sparse },
    };
    for (const auto &c : cases) {
        std::string problem;
        EXPECT_EQ(image->readFork(paths.at(c.path), c.fork, &problem), c.bytes) << c.path;
        // The holes of a sparse file are no damage: they read as zeros and must not be reported.
        EXPECT_EQ(problem, "") << c.path;
    }
    EXPECT_EQ(image->readFork(paths.at("GAMES/ARCADE/DEEP/readme"), DiskFork::Data),
        (std::vector<std::uint8_t> { 'H', 'i', 0x0D }));
    EXPECT_TRUE(image->readFork(paths.at("EMPTY"), DiskFork::Data).empty());
    EXPECT_TRUE(image->readFork(paths.at("BIG.TREE"), DiskFork::Resource).empty());
}

TEST(ProdosVolumeTest, ReadsADosOrderImageOfAProdosDisk)
{
    ProdosImageBuilder builder("FLOPPY", 280);
    const auto bytes = pattern(5000, 9);
    builder.addFile(0, { "PROG", 0xFF, 0x2000, 0xC3, bytes });
    const auto prodosOrder = builder.build();
    // The same disk as a .do file: each block's halves are two DOS sectors.
    std::vector<std::uint8_t> dosOrder(prodosOrder.size());
    // Entry s is the 256-byte half, counted within a 4096-byte track of the ProDOS-order image,
    // that DOS sector s holds. Sector 1 holds half 14, the first half of the track's block 7. The
    // table is its own inverse, since sector 14 holds half 1, and sectors 0 and 15 stay in place.
    static constexpr unsigned kHalf[16] = { 0, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 15 };
    for (std::size_t t = 0; t < 35; ++t)
        for (unsigned s = 0; s < 16; ++s)
            std::copy_n(
                prodosOrder.begin() + static_cast<std::ptrdiff_t>(t * 4096 + kHalf[s] * 256), 256,
                dosOrder.begin() + static_cast<std::ptrdiff_t>((t * 16 + s) * 256));
    for (const char *name : { "floppy.do", "FLOPPY.DSK", "floppy.po" }) {
        // The .po name needs the blocks in ProDOS order; the other two get the rearranged sectors.
        const auto &bytesFor = std::string(name).ends_with(".po") ? prodosOrder : dosOrder;
        auto layout = DiskImage::layoutForFileName(name, bytesFor);
        ASSERT_TRUE(layout) << name;
        auto image = DiskImage::open(bytesFor, *layout);
        ASSERT_TRUE(image) << name;
        // Index 0 below is PROG only because it is the sole entry.
        ASSERT_EQ(image->listing().entries.size(), 1u) << name;
        EXPECT_EQ(image->readFork(0, DiskFork::Data), bytes) << name;
    }
}

TEST(DiskImageTest, NamesAndSizesThatHoldImages)
{
    // 143360 is 35 tracks of 16 sectors, or 280 blocks. Block images must be whole blocks, which
    // 143361 is not, and a single block is too few. The upper limit is 65535 blocks, 32 MB less
    // 512 bytes; 33554432 is one block more. The sector-order names .do and .dsk refuse the other
    // sizes tried here, and a bare po has no extension.
    const struct {
        const char *name;
        std::uint64_t size;
        bool image;
    } cases[] = {
        { "a.po", 143360, true },
        { "A.PO", 819200, true },
        { "a.hdv", 32 * 1024 * 1024 - 512, true },
        { "a.po", 143361, false },
        { "a.po", 512, false },
        { "a.do", 143360, true },
        { "a.dsk", 143360, true },
        { "a.dsk", 819200, false },
        { "a.do", 140000, false },
        { "a.txt", 143360, false },
        { "po", 143360, false },
        { "a.hdv", 33554432, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DiskImage::mayBeImageFile(c.name, c.size), c.image) << c.name << " " << c.size;
}

TEST(DiskImageTest, TwoImgHeaderSaysWhereTheDataIs)
{
    ProdosImageBuilder builder("TWOIMG", 280);
    builder.addFile(0, { "HELLO", 0x04, 0, 0xC3, { 'h', 'i' } });
    const auto blocks = builder.build();
    std::vector<std::uint8_t> file(64, 0);
    std::copy_n("2IMG", 4, file.begin());
    // The header's own length stands at offset 8; the offset of the data, at 0x18, is also 64
    // because the blocks follow directly.
    file[8] = 64;
    file[0x0C] = 1; // ProDOS order
    file[0x14] = 280 & 0xFF;
    // The block count is little-endian: 280 is 0x0118, so 0x18 comes first and 0x01 here.
    file[0x15] = 280 >> 8;
    file[0x18] = 64;
    const std::uint32_t length = static_cast<std::uint32_t>(blocks.size());
    for (int i = 0; i < 4; ++i)
        file[0x1C + i] = static_cast<std::uint8_t>(length >> (8 * i));
    file.insert(file.end(), blocks.begin(), blocks.end());
    auto layout = DiskImage::layoutForFileName("disk.2mg", file);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->offset, 64u);
    auto image = DiskImage::open(file, *layout);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->listing().volumeName, "TWOIMG");
    // A data length past the end of the file is refused.
    file[0x1F] = 0x10;
    // Byte 0x1F is the top byte of the length, so 143360 (0x00023000) becomes 0x10023000, far more
    // than the file has.
    EXPECT_FALSE(DiskImage::layoutForFileName("disk.2mg", file));
}

namespace {

// The DOS 3.3 catalog counts sectors and not bytes, so the exact length of a program or binary
// stands in a word at the start of its data. The files are added in the order in which the listing
// test expects them.
struct SampleDosDisk {
    std::vector<std::uint8_t> program
        = { 0x0B, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22, 0x00, 0x00, 0x00 };
    std::vector<std::uint8_t> binary = pattern(700, 4);
    std::vector<std::uint8_t> text;
    std::vector<std::uint8_t> image;

    SampleDosDisk()
    {
        for (const char *line : { "FIRST LINE", "SECOND LINE" }) {
            for (const char *p = line; *p; ++p)
                text.push_back(static_cast<std::uint8_t>(*p | 0x80));
            // Each line ends in a carriage return with the high bit set. The text has no length
            // word, yet its listed length must be 23 bytes: 10 + 1 and 11 + 1.
            text.push_back(0x8D);
        }
        Dos33ImageBuilder builder;
        // A: length word, then the program and the extra byte DOS writes.
        std::vector<std::uint8_t> a = { static_cast<std::uint8_t>(program.size()), 0 };
        a.insert(a.end(), program.begin(), program.end());
        // The file now holds 2 + 12 + 1 bytes, and a reader that honours the length word must
        // return just the 12 of the program.
        a.push_back(0x00);
        builder.addFile("HELLO", 0x02, a);
        // B: load address $2000, length, data.
        std::vector<std::uint8_t> b = { 0x00, 0x20, static_cast<std::uint8_t>(binary.size() & 0xFF),
            static_cast<std::uint8_t>(binary.size() >> 8) };
        b.insert(b.end(), binary.begin(), binary.end());
        // The top bit of type 0x84 is the lock flag; the rest, 0x04, is a binary. It is listed
        // with access 0x01, where the unlocked files have 0xC3.
        builder.addFile("PICTURE.BIN", 0x84, b);
        builder.addFile("NOTES", 0x00, text);
        // A long binary needs a second track/sector list (more than 122 sectors).
        std::vector<std::uint8_t> big = { 0x00, 0x40, 0x00, 0x80 };
        const auto bigData = pattern(0x8000, 5);
        big.insert(big.end(), bigData.begin(), bigData.end());
        builder.addFile("BIG", 0x04, big);
        image = builder.build();
    }
};

} // namespace

TEST(Dos33VolumeTest, MapsTypesAndHonoursLengthWords)
{
    const SampleDosDisk disk;
    for (const bool prodosOrder : { false, true }) {
        const auto bytes = prodosOrder ? Dos33ImageBuilder::toProdosOrder(disk.image) : disk.image;
        // A disk record is judged by its size alone and taken as ProDOS order, so the DOS image
        // has to be rearranged first; the file name path takes it as built.
        auto layout = prodosOrder ? DiskImage::layoutForDiskRecord(bytes.size())
                                  : *DiskImage::layoutForFileName("disk.dsk", bytes);
        auto image = DiskImage::open(bytes, layout);
        ASSERT_TRUE(image) << prodosOrder;
        const DiskListing &listing = image->listing();
        EXPECT_EQ(listing.fileSystem, DiskFileSystem::DOS33);
        EXPECT_EQ(listing.volumeName, "DOS 3.3 volume 254");
        EXPECT_TRUE(listing.problems.empty()) << listing.problems.front();
        ASSERT_EQ(listing.entries.size(), 4u);
        const struct {
            const char *name;
            std::uint8_t type;
            std::uint16_t aux;
            std::uint8_t access;
            std::vector<std::uint8_t> bytes;
        } expected[] = {
            { "HELLO", 0xFC, 0x0801, 0xC3, disk.program },
            { "PICTURE.BIN", 0x06, 0x2000, 0x01, disk.binary },
            { "NOTES", 0x04, 0x0000, 0xC3, disk.text },
            { "BIG", 0x06, 0x4000, 0xC3, pattern(0x8000, 5) },
        };
        for (std::size_t i = 0; i < 4; ++i) {
            const DiskEntry &e = listing.entries[i];
            EXPECT_EQ(e.name, expected[i].name);
            EXPECT_EQ(e.fileType, expected[i].type) << e.name;
            EXPECT_EQ(e.auxType, expected[i].aux) << e.name;
            EXPECT_EQ(e.access, expected[i].access) << e.name;
            // The length leaves out the words in front of the data: PICTURE.BIN has 700 bytes, not
            // 704, and its load address appears as the aux type.
            EXPECT_EQ(e.dataLength, expected[i].bytes.size()) << e.name;
            EXPECT_EQ(image->readFork(i, DiskFork::Data), expected[i].bytes) << e.name;
        }
    }
}

TEST(Dos33VolumeTest, TheCatalogChainTellsTheSectorOrder)
{
    const SampleDosDisk disk;
    const DiskDevice right(disk.image, SectorOrder::DOS);
    const DiskDevice wrong(disk.image, SectorOrder::ProDOS);
    // The catalog runs from sector 15 of track 17 down to sector 1, which makes 15 linked sectors.
    // Sectors 0 and 15 lie at the same place in both orders, so the wrong order still finds the
    // start of the chain and only its length tells them apart.
    EXPECT_EQ(Dos33Volume::probe(right), 15);
    EXPECT_LT(Dos33Volume::probe(wrong), 15);
}

// Damage: each image is read without a crash, a loop or a read outside it, and says what
// was wrong.
TEST(DiskDamageTest, DamagedVolumesListWhatCanBeReadAndSayWhy)
{
    const SampleVolume sample;
    // Each case patches its own copy of the sample image and names a piece of the message that
    // must turn up.
    struct Case {
        const char *what;
        std::function<void(std::vector<std::uint8_t> &)> damage;
        std::string problem;
    };
    const Case cases[] = {
        { "directory loop",
            [](auto &b) {
                // Bytes 2 and 3 of a directory block point to the next one, so block 3 now leads
                // back to block 2, the start of the volume directory.
                b[3 * 512 + 2] = 2;
                b[3 * 512 + 3] = 0;
            },
            "a second time" },
        { "next block past the end",
            [](auto &b) {
                // The next block becomes 0x7FFF, or 32767, in an image of 1600 blocks.
                b[2 * 512 + 2] = 0xFF;
                b[2 * 512 + 3] = 0x7F;
            },
            "past the end" },
        { "total blocks larger than the image",
            [](auto &b) {
                // The volume header starts at byte 4 of block 2 and keeps the total at 0x25 within
                // it, so the count is at 0x29. It now says 65535.
                b[2 * 512 + 0x29] = 0xFF;
                b[2 * 512 + 0x2A] = 0xFF;
            },
            "the image holds" },
        { "malformed entry", [](auto &b) { b[2 * 512 + 4 + 0x27] = 0x05; }, "malformed" },
        { "file count", [](auto &b) { b[2 * 512 + 0x25] = 9; }, "its header says" },
    };
    for (const Case &c : cases) {
        auto bytes = sample.image;
        c.damage(bytes);
        const DiskDevice device(bytes, SectorOrder::ProDOS);
        const DiskListing listing = ProdosVolume::list(device);
        ASSERT_FALSE(listing.problems.empty()) << c.what;
        // One kind of damage may cause several problems in no fixed order, so the whole list is
        // searched.
        bool named = false;
        for (const auto &p : listing.problems)
            named = named || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(named) << c.what << ": " << listing.problems.front();
    }
    // A subdirectory that points back at the volume directory is not walked twice.
    auto loop = sample.image;
    const auto paths = byPath(ProdosVolume::list(DiskDevice(loop, SectorOrder::ProDOS)));
    ASSERT_TRUE(paths.count("GAMES"));
    // Entries are 0x27 bytes long and start after the four bytes of block links, so 13 fit, ending
    // at byte 511. A high nibble of 0xD marks a subdirectory, here GAMES.
    for (std::size_t at = 2 * 512 + 4; at + 0x27 <= 3 * 512; at += 0x27)
        if ((loop[at] >> 4) == 0xD) {
            // Bytes 0x11 and 0x12 of an entry hold its key block, low byte first; block 2 is the
            // volume directory.
            loop[at + 0x11] = 2;
            loop[at + 0x12] = 0;
        }
    const DiskListing looped = ProdosVolume::list(DiskDevice(loop, SectorOrder::ProDOS));
    // The undamaged volume lists eight entries. What lay under GAMES can no longer be reached, and
    // the volume's own entries must not be added again.
    EXPECT_LE(looped.entries.size(), 4u);
    EXPECT_FALSE(looped.problems.empty());
    // A file whose blocks lie past the end reads as zeros there, and says so.
    DiskEntry broken;
    // The three values are storage type, key block and length. Type 2 reads its data through an
    // index block, and block 0xFFF0 lies far outside the 1600 blocks, so no data block can be
    // found.
    broken.dataPlace = { 2, 0xFFF0, 2000 };
    std::string problem;
    const auto bytes = ProdosVolume::readFork(
        DiskDevice(sample.image, SectorOrder::ProDOS), broken, DiskFork::Data, &problem);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(2000, 0));
    EXPECT_NE(problem.find("past the end"), std::string::npos);
    // One that says it is longer than the disk is cut at the disk's size.
    broken.dataPlace = { 3, 7, 0xFFFFFF };
    EXPECT_LE(ProdosVolume::readFork(
                  DiskDevice(sample.image, SectorOrder::ProDOS), broken, DiskFork::Data)
                  .size(),
        sample.image.size());
}

TEST(DiskDamageTest, CrossLinkedFilesAreNamed)
{
    ProdosImageBuilder builder("LINKS", 280);
    builder.addFile(0, { "FIRST", 0x04, 0, 0xC3, pattern(300, 1) });
    builder.addFile(0, { "SECOND", 0x04, 0, 0xC3, pattern(2000, 2) });
    auto bytes = builder.build();
    EXPECT_TRUE(ProdosVolume::list(DiskDevice(bytes, SectorOrder::ProDOS)).problems.empty());
    // SECOND's index block also becomes FIRST's data block.
    std::uint8_t *first = &bytes[2 * 512 + 4 + 0x27];
    const std::uint8_t *second = first + 0x27;
    // FIRST has 300 bytes and so a single block, which its key pointer names directly. SECOND
    // needs an index block, and its key pointer names that, so copying the pointer makes one block
    // serve both files.
    first[0x11] = second[0x11];
    first[0x12] = second[0x12];
    const DiskListing listing = ProdosVolume::list(DiskDevice(bytes, SectorOrder::ProDOS));
    ASSERT_EQ(listing.entries.size(), 2u);
    // The shared block must be reported once, against the file that comes later in the directory.
    ASSERT_EQ(listing.problems.size(), 1u);
    EXPECT_NE(listing.problems[0].find("SECOND shares block"), std::string::npos)
        << listing.problems[0];
    EXPECT_NE(listing.problems[0].find("with FIRST"), std::string::npos) << listing.problems[0];
}

TEST(DiskDamageTest, DamagedDosDisksListWhatCanBeRead)
{
    const SampleDosDisk disk;
    // The catalog's last sector points back at the first.
    auto loop = disk.image;
    // Bytes 1 and 2 of a catalog sector give the track and sector of the next. Sector 1 ends the
    // chain, so all four files have been listed before the loop is met.
    loop[(17 * 16 + 1) * 256 + 1] = 17;
    loop[(17 * 16 + 1) * 256 + 2] = 15;
    DiskListing listing = Dos33Volume::list(DiskDevice(loop, SectorOrder::DOS));
    EXPECT_EQ(listing.entries.size(), 4u);
    ASSERT_FALSE(listing.problems.empty());
    EXPECT_NE(listing.problems.front().find("comes back"), std::string::npos);
    // A track/sector list that points at itself.
    auto selfList = disk.image;
    // Track 18, sector 15 holds the track/sector list of the first file, HELLO; its link to a
    // further list uses bytes 1 and 2 as well.
    const std::size_t firstList = (18 * 16 + 15) * 256;
    selfList[firstList + 1] = 18;
    selfList[firstList + 2] = 15;
    listing = Dos33Volume::list(DiskDevice(selfList, SectorOrder::DOS));
    ASSERT_EQ(listing.entries.size(), 4u);
    EXPECT_FALSE(listing.problems.empty());
    // A length word past the data is clamped to the data.
    auto longWord = disk.image;
    // Sector 14 is the first data sector of HELLO, and its first two bytes are the length word,
    // now 65535.
    longWord[(18 * 16 + 14) * 256] = 0xFF;
    longWord[(18 * 16 + 14) * 256 + 1] = 0xFF;
    listing = Dos33Volume::list(DiskDevice(longWord, SectorOrder::DOS));
    ASSERT_FALSE(listing.entries.empty());
    // HELLO occupies one sector of 256 bytes, and the length word takes two of them.
    EXPECT_EQ(listing.entries[0].dataLength, 254u);
    // A VTOC pointing anywhere: not a DOS disk at all.
    auto vtoc = disk.image;
    // Byte 1 of the VTOC is the track of the first catalog sector; 0xEE is 238 on a disk of 35
    // tracks.
    vtoc[17 * 16 * 256 + 1] = 0xEE;
    EXPECT_EQ(Dos33Volume::probe(DiskDevice(vtoc, SectorOrder::DOS)), 0);
    EXPECT_FALSE(DiskImage::open(vtoc, *DiskImage::layoutForFileName("x.do", vtoc)));
}

TEST(DiskImageTest, OtherBytesStayOpaque)
{
    for (const std::size_t size : { std::size_t(143360), std::size_t(819200), std::size_t(1024) }) {
        std::vector<std::uint8_t> bytes(size);
        // The values wrap at 256, so the blocks are filled but hold no file system. The all-zero
        // image below covers a blank disk, and both must be refused although their sizes are
        // valid.
        std::iota(bytes.begin(), bytes.end(), 0);
        EXPECT_FALSE(DiskImage::open(bytes, DiskImage::layoutForDiskRecord(size))) << size;
        EXPECT_FALSE(DiskImage::open(
            std::vector<std::uint8_t>(size, 0), DiskImage::layoutForDiskRecord(size)));
    }
}
