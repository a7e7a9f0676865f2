// SPDX-License-Identifier: Apache-2.0
// Disk archives, read through the archive layer and the disk image readers: archives made here
// (by nulib2 and by our writer) and the corpus's real ones where it is present.
#include "archive/PackrillArchive.h"
#include "core/diskimage/DiskImage.h"
#include "support/ArchiveFixtures.h"
#include "support/DiskImageBuilder.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace quillane;
using namespace quillane::core;

namespace {

// Checks disk image reading against a table of known disks. For each row, diskArchive finds or
// writes the archive, diskBytes unpacks its disk record, and DiskImage::open turns the bytes into
// a listing that is compared with the row. One named file is then located with indexOf and both
// its forks are read. Rows with readable set to false stop once the open has been refused, so
// their remaining fields are placeholders. Rows whose archive is absent are skipped without
// failing.
struct CorpusDisk {
    const char *file;
    bool readable;
    DiskFileSystem fileSystem;
    const char *volumeName;
    std::size_t entries;
    // One file to look at closely: its path below the volume, type, aux, fork lengths.
    const char *path;
    std::uint8_t fileType;
    std::uint16_t auxType;
    std::uint32_t dataLength;
    std::uint32_t resourceLength;
};

// Joins each entry's path components with "/", so "STUFF" and "NOTE" give "STUFF/NOTE", and
// compares the whole path with case. When nothing matches it returns the entry count, an index one
// past the end that the caller must test for.
std::size_t indexOf(const DiskListing &listing, const std::string &path)
{
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        std::string joined;
        for (const auto &c : listing.pathComponents(i))
            joined += (joined.empty() ? "" : "/") + c;
        if (joined == path)
            return i;
    }
    return listing.entries.size();
}

// Gives the contents of the first disk record and ignores later ones. An archive that cannot be
// read and one without a disk record both give nothing.
std::optional<std::vector<std::uint8_t>> diskBytes(const std::filesystem::path &path)
{
    auto archive = archive::PackrillArchive::openReadOnly(path);
    if (!archive || !archive->readArchive())
        return std::nullopt;
    auto items = archive->items();
    if (!items)
        return std::nullopt;
    for (const auto &item : *items)
        if (item.isDisk)
            return archive->contentsOfDataForkForItem(item);
    return std::nullopt;
}

// Compares the last path component, so the folder a corpus file sits in does not matter; the first
// match wins.
std::optional<std::filesystem::path> corpusFile(const std::string &name)
{
    for (const auto &path : test::corpusArchives())
        if (path.filename() == name)
            return path;
    return std::nullopt;
}

// A DOS 3.3 disk with one Applesoft program (10 PRINT "HI"), in a disk record of our writer.
std::filesystem::path writeDos33Archive(const test::TempDir &dir)
{
    test::Dos33ImageBuilder dos;
    // The first two bytes are the length DOS stores ahead of the program, $000C = 12, which is the
    // data length the table expects. Next comes the link $080B: the line takes 10 bytes from
    // $0801, so the next one would start there, and the zero link at that place ends the program.
    dos.addFile("HELLO", 0x02,
        { 0x0C, 0x00, 0x0B, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22, 0x00, 0x00, 0x00 });
    // 280 is the block count: 280 blocks of 512 bytes are 143360 bytes, a 35-track disk. The
    // sectors are put in ProDOS order because the record holds the disk as blocks.
    test::RecordCase disk { "DOS 3.3 disk", test::fileItem("DOS.DISK", ':', 0, 280),
        test::Dos33ImageBuilder::toProdosOrder(dos.build()), std::nullopt, "DOS.DISK" };
    disk.item.storageType = 512;
    const auto path = dir / "dos33.shk";
    test::writeArchive(path.string(), { disk }, 2);
    return path;
}

// The archive a table row names: "made:REL" (one of MadeArchives), "here:dos33" (written by
// this test), or a file name of the corpus; nothing when it is absent.
std::optional<std::filesystem::path> diskArchive(const std::string &name, const test::TempDir &dir)
{
    if (name == "here:dos33")
        return writeDos33Archive(dir);
    // Archives under "made:ours/" do not need nulib2, the other made ones do. madeArchive is
    // called only after that check, with the five characters of "made:" cut off.
    if (name.starts_with("made:"))
        return test::onPath("nulib2") || name.starts_with("made:ours/")
            ? std::optional(test::madeArchive(name.substr(5)))
            : std::nullopt;
    return corpusFile(name);
}

} // namespace

TEST(DiskImageCorpusTest, DiskRecordsOpenAsVolumesOrStayOpaque)
{
    test::TempDir dir;
    const CorpusDisk disks[] = {
        { "made:nulib2/disk.shk", true, DiskFileSystem::ProDOS, "MADE.DISK", 3, "STUFF/NOTE", 0x04,
            0, 700, 0 },
        { "here:dos33", true, DiskFileSystem::DOS33, "DOS 3.3 volume 254", 1, "HELLO", 0xFC, 0x0801,
            12, 0 },
        // Our writer's disk record of text, which holds no file system.
        { "made:ours/format-2.shk", false, DiskFileSystem::ProDOS, "", 0, "", 0, 0, 0, 0 },
        { "SIMPLE.DOS.SDK", true, DiskFileSystem::DOS33, "DOS 3.3 volume 254", 1, "HELLO", 0xFC,
            0x0801, 33, 0 },
        { "shrinkit.sdk", true, DiskFileSystem::ProDOS, "SHRINKIT", 9, "STARTUP", 0xFC, 0x0801, 76,
            0 },
        { "test-files.sdk", true, DiskFileSystem::ProDOS, "SAMPLES", 86, "Docs/MZ.MANUAL", 0x50,
            0x5445, 21332, 2276 },
        { "PRIME3.BBS.D3.SHK", true, DiskFileSystem::ProDOS, "PRIME.DISK.3", 55, "XFER/XMDM", 0xFC,
            0x0801, 9983, 0 },
        { "HCIIGS_1.1-2of6.bxy", true, DiskFileSystem::ProDOS, "HyperCardIIGS", 7, "HyperCardIIGS",
            0xB3, 0xDB07, 572240, 72670 },
        { "CPAM51A.SHK", false, DiskFileSystem::ProDOS, "", 0, "", 0, 0, 0, 0 },
    };
    for (const CorpusDisk &disk : disks) {
        const auto path = diskArchive(disk.file, dir);
        if (!path) {
            std::cout << disk.file << " is not here (no corpus or no nulib2); skipped\n";
            continue;
        }
        auto bytes = diskBytes(*path);
        ASSERT_TRUE(bytes) << disk.file;
        auto image = DiskImage::open(*bytes, DiskImage::layoutForDiskRecord(bytes->size()));
        // Both directions count: a disk that should stay opaque fails the test if it opens. A
        // mismatch ends the test, so later rows are not looked at.
        ASSERT_EQ(bool(image), disk.readable) << disk.file;
        if (!image)
            continue;
        const DiskListing &listing = image->listing();
        EXPECT_EQ(listing.fileSystem, disk.fileSystem) << disk.file;
        EXPECT_EQ(listing.volumeName, disk.volumeName) << disk.file;
        EXPECT_EQ(listing.entries.size(), disk.entries) << disk.file;
        EXPECT_TRUE(listing.problems.empty()) << disk.file;
        const std::size_t at = indexOf(listing, disk.path);
        // Has to be fatal, because the index is used on the entries and in readFork below.
        ASSERT_LT(at, listing.entries.size()) << disk.file << " " << disk.path;
        const DiskEntry &entry = listing.entries[at];
        EXPECT_EQ(entry.fileType, disk.fileType) << disk.path;
        EXPECT_EQ(entry.auxType, disk.auxType) << disk.path;
        std::string problem;
        const auto data = image->readFork(at, DiskFork::Data, &problem);
        const auto rsrc = image->readFork(at, DiskFork::Resource, &problem);
        EXPECT_EQ(data.size(), disk.dataLength) << disk.path;
        EXPECT_EQ(rsrc.size(), disk.resourceLength) << disk.path;
        EXPECT_EQ(problem, "") << disk.path;
        if (entry.fileType == 0xFC) {
            // An Applesoft program as loaded at $0801: the line links climb through the data
            // to a zero link.
            std::size_t offset = 0;
            int lines = 0;
            for (; offset + 1 < data.size() && lines < 10000; ++lines) {
                // Links are little-endian memory addresses, so subtracting the load address $0801
                // gives an offset into the data. For the disk written here, $080B leads from
                // offset 0 to offset 10, where the link is zero.
                const unsigned link = data[offset] | (data[offset + 1] << 8);
                if (link == 0)
                    break;
                // A link must point past the line it belongs to. This keeps the walk moving
                // forward and the subtraction below from wrapping around.
                ASSERT_GT(link, 0x0801u + offset) << disk.path;
                offset = link - 0x0801u;
            }
            // Holds when the walk stopped at a zero link inside the data, and fails when a link
            // led past the end.
            EXPECT_LT(offset + 1, data.size()) << disk.path;
            EXPECT_GT(lines, 0) << disk.path;
        }
        if (!rsrc.empty()) {
            // A IIgs resource fork starts with its version, 0.
            ASSERT_GE(rsrc.size(), 4u);
            // The four bytes are zero together exactly when their OR is zero, so byte order plays
            // no part.
            EXPECT_EQ(rsrc[0] | rsrc[1] | rsrc[2] | rsrc[3], 0) << disk.path;
        }
        // Setting this variable to any value prints the full listing of each readable disk, which
        // helps when filling in a new table row.
        if (!std::getenv("QUILLANE_SHOW_DISKS"))
            continue;
        std::cout << disk.file << ": " << listing.volumeName << ", " << listing.entries.size()
                  << " entries, " << listing.problems.size() << " problems\n";
        for (std::size_t i = 0; i < listing.entries.size(); ++i) {
            const auto &e = listing.entries[i];
            std::string path;
            for (const auto &c : listing.pathComponents(i))
                path += "/" + c;
            std::cout << "  " << path << " $" << std::hex << int(e.fileType) << " $" << e.auxType
                      << std::dec << " st" << int(e.storageType) << " " << e.dataLength << "+"
                      << e.resourceLength << "\n";
        }
        for (const auto &p : listing.problems)
            std::cout << "  problem: " << p << "\n";
    }
}
