// SPDX-License-Identifier: Apache-2.0
// Disk images in a document: their contents below the image's node, files written on demand
// with forks, types and dates, the corpus disk archives.
#include "DocumentFixtures.h"

#include "core/tree/NUTreeObject.h"
#include "document/DiskImageEntries.h"
#include "document/PackrillDocument.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/DiskImageBuilder.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace fs = std::filesystem;
using namespace quillane;
using namespace quillane::test;

namespace {

// Searches depth first, a node before its children, for an exact path match. Volumes and folders
// inside an image are looked up with a trailing slash ("DISKS/WORK.DISK/WORK/"), the image itself
// without one. The pointer is into roots and lasts no longer than they do; null when nothing
// matches.
const core::NUTreeObject *find(const core::TreeRoots &roots, const std::string &path)
{
    std::function<const core::NUTreeObject *(const core::NUTreeObject &)> walk
        = [&](const core::NUTreeObject &node) -> const core::NUTreeObject * {
        if (node.pathName() == path)
            return &node;
        for (std::size_t i = 0; i < node.countOfChildren(); ++i)
            if (auto *found = walk(*node.childAt(i)))
                return found;
        return nullptr;
    };
    for (const auto &root : roots)
        if (auto *found = walk(*root))
            return found;
    return nullptr;
}

// A repeatable pattern, so a test can build the expected content again. Values wrap at 256:
// bytes(600, 2) starts 2, 15, 28. The seeds 1 to 4 used here differ at every position, so one
// fork's bytes cannot pass for another's.
std::vector<std::uint8_t> bytes(std::size_t size, unsigned seed)
{
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return out;
}

std::vector<std::uint8_t> sampleVolume()
{
    // 1600 blocks of 512 bytes, 819200 in total, the geometry the archive records below state for
    // this image.
    ProdosImageBuilder builder("WORK", 1600);
    const int folder = builder.addFolder(0, "SOURCES");
    // 0xC3 sets the destroy, rename, write and read bits, shown as "dn--wr". The ProDOS date
    // 0xF24C splits into year 121, month 2 and day 12, which counted from 1900 is 2021-02-12.
    builder.addFile(
        folder, { "PROG", 0x06, 0x0800, 0xC3, bytes(1000, 1), {}, false, 0xF24C, 0x0D2D });
    // The one file here with two forks; its listed size is their sum, 600 + 300 = 900.
    builder.addFile(0, { "FORKED", 0xB3, 0x1234, 0x01, bytes(600, 2), bytes(300, 3) });
    // 150000 bytes take 293 blocks, more than the 256 that one ProDOS index block can point to, so
    // reading it has to go through a master index block.
    builder.addFile(0, { "BIG", 0x04, 0, 0xC3, bytes(150000, 4) });
    return builder.build();
}

} // namespace

TEST(DiskImageEntriesTest, DiskRecordsAndImageFilesOpenLikeFolders)
{
    TempDir dir;
    const fs::path archive = dir / "disks.shk";
    Dos33ImageBuilder dos;
    // The first two bytes are the length of a DOS 3.3 BASIC file, low byte first: 3. The content
    // is thus AA BB CC; the trailing zero is past the end and must not come out.
    dos.addFile("HELLO", 0x02, { 0x03, 0x00, 0xAA, 0xBB, 0xCC, 0x00 });
    // The last two numbers are the aux type and the storage type, which a disk record uses for
    // block count and block size. The 143360 zero bytes are the size of a DOS 3.3 floppy (35
    // tracks of 16 sectors of 256 bytes), so it is the contents, not the length, that rule out the
    // third record.
    makeArchive(archive,
        { { "DISKS:WORK.DISK", ':', sampleVolume(), {}, 0, 1600, 512 },
            { "FLOPPY.DO", ':', dos.build(), {}, 0x00, 0, 1 },
            { "NOT.AN.IMAGE.PO", ':', std::vector<std::uint8_t>(143360, 0), {}, 0x00, 0, 1 } });
    document::PackrillDocument document;
    Error error;
    ASSERT_TRUE(document.readFromURL(archive, &error)) << error.message();
    const auto &roots = document.arrayOfRootObjects();

    const auto *image = find(roots, "DISKS/WORK.DISK");
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isDiskImage());
    EXPECT_FALSE(image->isLeaf());
    const auto *volume = find(roots, "DISKS/WORK.DISK/WORK/");
    ASSERT_TRUE(volume);
    EXPECT_TRUE(volume->isInsideDiskImage());
    EXPECT_EQ(volume->fileSystemTxt(), "ProDOS");
    const auto *prog = find(roots, "DISKS/WORK.DISK/WORK/SOURCES/PROG");
    ASSERT_TRUE(prog);
    EXPECT_EQ(prog->fileTypeText(), "BIN");
    EXPECT_EQ(prog->auxTypeText(), "$0800");
    EXPECT_EQ(prog->size(), 1000u);
    EXPECT_EQ(prog->access(), "dn--wr");
    EXPECT_EQ(prog->modificationDate(), "2021-02-12");
    const auto *forked = find(roots, "DISKS/WORK.DISK/WORK/FORKED");
    ASSERT_TRUE(forked);
    EXPECT_EQ(forked->size(), 900u);
    EXPECT_EQ(forked->access(), "-----r");
    ASSERT_TRUE(find(roots, "DISKS/WORK.DISK/WORK/SOURCES/"));
    EXPECT_TRUE(find(roots, "DISKS/WORK.DISK/WORK/SOURCES/")->isInsideDiskImage());

    // A data file named like an image with a DOS 3.3 disk in it.
    const auto *hello = find(roots, "FLOPPY.DO/DOS 3.3 volume 254/HELLO");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->fileTypeText(), "BAS");
    EXPECT_EQ(hello->size(), 3u);
    EXPECT_EQ(hello->fileSystemTxt(), "DOS 3.3");
    // A file of an image's name and size that holds no volume stays a plain file.
    const auto *plain = find(roots, "NOT.AN.IMAGE.PO");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->isLeaf());
    EXPECT_FALSE(plain->isDiskImage());

    // Files inside are written on demand with their forks, types and dates.
    const fs::path file = document.fileForPathName("DISKS/WORK.DISK/WORK/FORKED");
    EXPECT_EQ(readFile(file), bytes(600, 2));
    // The resource fork is an extended attribute of the written file, so comparing the file's
    // content alone would not show its loss.
    auto rsrc = platform::getExtendedAttribute(file, platform::kResourceForkAttribute);
    ASSERT_TRUE(rsrc);
    EXPECT_EQ(*rsrc, bytes(300, 3));
    const auto record = core::NUTreeRecord::initWithPath(file, file.parent_path());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fileTypeText, "S16");
    EXPECT_EQ(record->auxTypeText, "$1234");
    EXPECT_EQ(readFile(document.fileForPathName("DISKS/WORK.DISK/WORK/BIG")), bytes(150000, 4));
    EXPECT_EQ(readFile(document.fileForPathName("FLOPPY.DO/DOS 3.3 volume 254/HELLO")),
        (std::vector<std::uint8_t> { 0xAA, 0xBB, 0xCC }));
    // The image itself resolves to its file in the mirror. The expected path is a plain string
    // join, so it relies on archiveInSituPath ending in a separator.
    EXPECT_EQ(document.fileForPathName("DISKS/WORK.DISK"),
        fs::path(document.archiveInSituPath() + "DISKS/WORK.DISK"));
    // Nothing inside an image reaches the mirror, so a save stores the image alone.
    std::size_t mirrorFiles = 0;
    // Counted after the files above were written on demand, since they would show up here had they
    // gone into the mirror. Folders and names starting with a dot are left out, which leaves one
    // file for each of the three records.
    for (const auto &entry : fs::recursive_directory_iterator(document.archiveInSituPath()))
        mirrorFiles += entry.is_regular_file() && entry.path().filename().string()[0] != '.';
    EXPECT_EQ(mirrorFiles, 3u);
    // The search list has the files inside images too.
    bool found = false;
    for (const auto &entry : document.readFileEntries())
        found = found || entry.pathName == "DISKS/WORK.DISK/WORK/SOURCES/PROG";
    EXPECT_TRUE(found);

    // After an edit re-derives paths, the image keeps its file path and its contents stay below.
    core::NUTree::fixLinksAndPaths(document.arrayOfRootObjects());
    EXPECT_TRUE(find(roots, "DISKS/WORK.DISK"));
    EXPECT_TRUE(find(roots, "DISKS/WORK.DISK/WORK/SOURCES/PROG"));
    fs::remove_all(document.archiveInSituPath());
}

TEST(DiskImageEntriesTest, DamagedImagesShowAnErrorRow)
{
    TempDir dir;
    auto image = sampleVolume();
    // The volume directory starts at block 2, byte 1024, and keeps its file count at offset 0x25,
    // low byte first. The root holds three entries (SOURCES, FORKED, BIG) and now claims 40.
    image[2 * 512 + 0x25] = 40; // the header counts more files than there are
    const fs::path archive = dir / "damaged.shk";
    makeArchive(archive, { { "DAMAGED", ':', image, {}, 0, 1600, 512 } });
    document::PackrillDocument document;
    ASSERT_TRUE(document.readFromURL(archive));
    const auto *volume = find(document.arrayOfRootObjects(), "DAMAGED/WORK/");
    ASSERT_TRUE(volume);
    bool errorRow = false;
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    for (std::size_t i = 0; i < volume->countOfChildren(); ++i)
        errorRow = errorRow
            || volume->childAt(i)->fileName().rfind(document::kDiskProblemPrefix, 0) == 0;
    EXPECT_TRUE(errorRow);
    EXPECT_TRUE(find(document.arrayOfRootObjects(), "DAMAGED/WORK/FORKED"));
    fs::remove_all(document.archiveInSituPath());
}

TEST(DiskImageEntriesTest, CorpusDiskArchives)
{
    const struct {
        const char *file;
        const char *volume; // empty: stays opaque
    } cases[] = {
        { "disk.shk", "MADE.DISK" }, // made here by nulib2 -k
        { "SIMPLE.DOS.SDK", "DOS 3.3 volume 254" },
        { "shrinkit.sdk", "SHRINKIT" },
        { "test-files.sdk", "SAMPLES" },
        { "PRIME3.BBS.D3.SHK", "PRIME.DISK.3" },
        { "HCIIGS_1.1-2of6.bxy", "HyperCardIIGS" },
        { "CPAM51A.SHK", "" },
    };
    for (const auto &c : cases) {
        std::optional<fs::path> path;
        // Matched by file name alone, whatever the directory; among duplicates the last one listed
        // is used.
        for (const auto &p : testArchives())
            if (p.filename() == c.file)
                path = p;
        if (!path) {
            std::cout << c.file << " is not in the corpus; skipped\n";
            continue;
        }
        document::PackrillDocument document;
        Error error;
        ASSERT_TRUE(document.readFromURL(*path, &error)) << c.file << ": " << error.message();
        const auto &roots = document.arrayOfRootObjects();
        ASSERT_EQ(roots.size(), 1u) << c.file;
        const core::NUTreeObject &image = *roots[0];
        if (std::string(c.volume).empty()) {
            EXPECT_FALSE(image.isDiskImage()) << c.file;
        } else {
            ASSERT_TRUE(image.isDiskImage()) << c.file;
            ASSERT_EQ(image.countOfChildren(), 1u) << c.file;
            EXPECT_EQ(image.childAt(0)->fileName(), c.volume) << c.file;
            EXPECT_GT(image.childAt(0)->countOfChildren(), 0u) << c.file;
        }
        fs::remove_all(document.archiveInSituPath());
    }
}
