// SPDX-License-Identifier: Apache-2.0
// Disk images in the plug-ins: the preview page shows an image's files as a subtree of its
// row, the importer adds their names. The disks are read from the archive's bytes without
// NufxLib (uncompressed here and LZW/1 and LZW/2 in the corpus).
#include "reader/NufxBuilder.h"
#include "support/DiskImageBuilder.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include "plugins/importer/ImporterEntryPoints.h"
#include "plugins/preview/PreviewPage.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillane;
using namespace quillane::test::nufx;

namespace {

// Passed to generatePreview as its callback; drops the text it is given.
void ignore(const char *)
{
}

// Makes an archive of two records, the disk image first and a plain file second. The row ids the
// preview test looks for, id-0 and id-1, follow from this order.
Bytes diskArchive()
{
    test::ProdosImageBuilder builder("VOL", 280);
    // The returned number is the parent for files put in SUB; 0 stands for the volume directory
    // itself.
    const int folder = builder.addFolder(0, "SUB");
    const std::string text = "HELLO FROM THE DISK\r";
    // The text is 20 bytes long, the size the page must show. In a ProDOS date the top seven bits
    // are the year since 1900, then four for the month and five for the day: 0xF24C gives 121, 2
    // and 12, so 12 Feb 2021.
    builder.addFile(folder,
        { "README", 0x04, 0, 0xC3, { text.begin(), text.end() }, {}, false, 0xF24C, 0x0D2D });
    // The two forks hold 900 and 200 bytes. The page must show their sum: 1100 / 1024 is about
    // 1.07, hence "1.1 KB". No date is set here, so the date cell stays empty.
    builder.addFile(0,
        { "FORKED", 0xB3, 0x0100, 0xC3, std::vector<std::uint8_t>(900, 1),
            std::vector<std::uint8_t>(200, 2) });
    const auto image = builder.build();
    Record disk;
    // In a disk record extraType is the number of blocks and storageType the block size. 280 has
    // to agree with the count given to the builder; 280 blocks of 512 bytes make 143,360 bytes.
    disk.fileType = 0;
    disk.extraType = 280;
    disk.storageType = 512;
    disk.threads = { filenameThread("DISK"), { 2, 0, 1, 0, 0, Bytes(image.begin(), image.end()) } };
    return archive({ disk, namedFile("OTHER") });
}

} // namespace

TEST(DiskImageContents, PreviewShowsTheFilesBelowTheImage)
{
    test::TempDir dir;
    test::writeFile(dir / "disk.shk", diskArchive());
    const auto page = plugin::preview::generatePreview(
        dir / "disk.shk", QUILLANE_PREVIEW_RESOURCES_DIR, &ignore);
    ASSERT_TRUE(page);
    const std::string &html = page->html;
    // The image keeps its own columns and gets the volume as its child.
    EXPECT_NE(html.find("<tr data-tt-id=\"id-0\">\n<td>DISK</td>\n<td>"), std::string::npos)
        << html;
    // Getting children must not turn the image's own type into DIR.
    EXPECT_EQ(
        html.find("<tr data-tt-id=\"id-0\">\n<td>DISK</td>\n<td>DIR</td>"), std::string::npos);
    // A child's id is its parent's id plus its index among the siblings, so the volume, first
    // below id-0, is id-0-0.
    EXPECT_NE(
        html.find(
            "<tr data-tt-id=\"id-0-0\" data-tt-parent-id=\"id-0\">\n<td>VOL</td>\n<td>DIR</td>"),
        std::string::npos)
        << html;
    // SUB was added before FORKED, yet FORKED comes first because siblings are sorted by name. SUB
    // is therefore id-0-0-1 and the README in it id-0-0-1-0.
    EXPECT_NE(html.find("<tr data-tt-id=\"id-0-0-0\" "
                        "data-tt-parent-id=\"id-0-0\">\n<td>FORKED</td>\n<td>S16</td>\n<td></"
                        "td>\n<td>1.1 KB</td>"),
        std::string::npos)
        << html;
    EXPECT_NE(html.find("<tr data-tt-id=\"id-0-0-1-0\" "
                        "data-tt-parent-id=\"id-0-0-1\">\n<td>README</td>\n<td>TXT</td>\n<td>12 "
                        "Feb 2021</td>\n<td>20 bytes</td>"),
        std::string::npos)
        << html;
    // The subtree must not shift the numbering of the top level: the second record is still id-1.
    EXPECT_NE(html.find("<tr data-tt-id=\"id-1\">\n<td>OTHER</td>"), std::string::npos);
}

TEST(DiskImageContents, ImporterAddsTheNamesInsideImages)
{
    test::TempDir dir;
    test::writeFile(dir / "disk.shk", diskArchive());
    const auto metadata = plugin::importer::readItemMetadata(dir / "disk.shk");
    ASSERT_TRUE(metadata);
    const auto &names = metadata->names;
    // Two names come from the archive's records and two from inside the image, README one folder
    // deeper than FORKED.
    for (const char *name : { "DISK", "OTHER", "README", "FORKED" })
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(std::find(names.begin(), names.end(), "SUB"), names.end()); // folders are no items
    // Names and dates are parallel lists, so a file without a date, such as FORKED, still needs an
    // entry among the dates.
    EXPECT_EQ(metadata->names.size(), metadata->modificationDates.size());
}

TEST(DiskImageContents, CorpusDisksInThePreview)
{
    // Archives whose disks differ in compression, file system or wrapping, each with one name
    // found inside the disk.
    const struct {
        const char *file;
        const char *inside; // a name the page must show
    } cases[] = {
        { "made:nulib2/disk.shk", "NOTE" }, // LZW/2, made here
        { "nulib.com/shrinkit.sdk", "STARTUP" }, // LZW/1
        { "ciderpress2/test-files.sdk", "MZ.MANUAL" }, // LZW/2
        { "ciderpress2/SIMPLE.DOS.SDK", "HELLO" }, // DOS 3.3
        { "shrinkitreader-sembiance/HCIIGS_1.1-2of6.bxy", "Home" }, // in Binary II
    };
    for (const auto &c : cases) {
        const auto found = test::caseArchive(c.file);
        if (!found)
            continue; // the corpus's cases need the corpus
        const auto &path = *found;
        const auto page
            = plugin::preview::generatePreview(path, QUILLANE_PREVIEW_RESOURCES_DIR, &ignore);
        ASSERT_TRUE(page) << c.file;
        // The cell tags make this match a whole cell; a longer name that merely contains the text
        // does not count.
        EXPECT_NE(page->html.find(std::string("<td>") + c.inside + "</td>"), std::string::npos)
            << c.file;
        const auto metadata = plugin::importer::readItemMetadata(path);
        ASSERT_TRUE(metadata) << c.file;
        EXPECT_NE(std::find(metadata->names.begin(), metadata->names.end(), c.inside),
            metadata->names.end())
            << c.file;
    }
    // CP/M stays one entry.
    if (const auto corpus = test::corpusDir();
        corpus && std::filesystem::exists(*corpus / "shrinkitreader-asimov/CPAM51A.SHK")) {
        const auto cpm = *corpus / "shrinkitreader-asimov/CPAM51A.SHK";
        const auto metadata = plugin::importer::readItemMetadata(cpm);
        ASSERT_TRUE(metadata);
        // One name means that just the archive's own record was listed and nothing was added from
        // the disk's directory.
        EXPECT_EQ(metadata->names.size(), 1u);
    }
}
