// SPDX-License-Identifier: Apache-2.0
#include "NufxBuilder.h"

#include "plugins/common/CoreConversions.h"
#include "reader/PackrillArchive.h"

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::test::nufx;

namespace {

// Builds small NuFX archives in memory and checks what the reader makes of their records, under
// the preview and the importer configuration. A test describes its records with the builder,
// changes fields or raw bytes where it needs damage, and passes the bytes to open(), which picks
// the configuration for the variant. itemsOf() goes one step further and returns the item list,
// and names() reduces that list to strings for comparison. The list tests cover counting, order
// and damage; the record tests cover how single fields, names, sizes and comments come out.
constexpr reader::Variant kBothVariants[] = { reader::Variant::Preview, reader::Variant::Importer };

std::unique_ptr<reader::PackrillArchive> open(Bytes bytes, reader::Variant variant)
{
    return reader::PackrillArchive::initWithData(std::move(bytes),
        variant == reader::Variant::Preview ? plugin::previewReaderConfig()
                                            : plugin::importerReaderConfig());
}

// Gives nullopt both when the archive can't be opened and when its list fails. Tests that must
// tell the two apart, or that go on using the archive object, call open() themselves.
std::optional<std::vector<reader::PackrillArchiveItem>> itemsOf(
    Bytes bytes, reader::Variant variant = reader::Variant::Preview)
{
    auto archive = open(std::move(bytes), variant);
    if (!archive)
        return std::nullopt;
    return archive->archiveItems();
}

std::vector<std::string> names(const std::vector<reader::PackrillArchiveItem> &items)
{
    std::vector<std::string> out;
    for (const auto &item : items)
        out.push_back(item.fileName.value_or("<none>"));
    return out;
}

TEST(RecordList, NoRecordsIsAnEmptyList)
{
    for (const auto variant : kBothVariants) {
        const auto items = itemsOf(archive({}), variant);
        // The optional must hold a value: an empty list is a success here, while nullopt would
        // mean that reading failed.
        ASSERT_TRUE(items);
        EXPECT_TRUE(items->empty());
    }
}

TEST(RecordList, MoreRecordsCountedThanPresentFailsTheWholeList)
{
    Bytes bytes = archive({ namedFile("A"), namedFile("B") });
    // Only the low byte of the little-endian count changes, from 2 to 3, so the reader looks for a
    // third record after "B" and finds none.
    bytes[8] = 3; // total_records
    for (const auto variant : kBothVariants) {
        auto archiveObject = open(bytes, variant);
        ASSERT_NE(archiveObject, nullptr);
        EXPECT_FALSE(archiveObject->archiveItems());
        // Dropped for good: the object cannot make items any more.
        EXPECT_FALSE(archiveObject->dataContents());
        EXPECT_FALSE(archiveObject->items());
        EXPECT_FALSE(archiveObject->archiveItems());
    }
}

TEST(RecordList, JunkBetweenRecordsIsSkipped)
{
    Bytes bytes = masterHeader(2);
    append(bytes, record(namedFile("FIRST")));
    // The first three bytes match a record ID and the fourth does not. The last byte repeats an
    // ID's first byte directly before the real ID, so a search that skips too far after a partial
    // match would miss SECOND.
    append(bytes, Bytes { 0x4E, 0xF5, 0x46, 0x00, 1, 2, 3, 0x4E }); // almost a record ID
    append(bytes, record(namedFile("SECOND")));
    const auto items = itemsOf(bytes);
    ASSERT_TRUE(items);
    EXPECT_EQ(names(*items), (std::vector<std::string> { "FIRST", "SECOND" }));
}

TEST(RecordList, SortsByNameIgnoringCaseButKeepsFileOrderInItems)
{
    auto archiveObject = open(
        archive({ namedFile("b"), namedFile("A"), namedFile("c") }), reader::Variant::Preview);
    ASSERT_NE(archiveObject, nullptr);
    const auto sorted = archiveObject->archiveItems();
    ASSERT_TRUE(sorted);
    EXPECT_EQ(names(*sorted), (std::vector<std::string> { "A", "b", "c" }));
    // Checked after archiveItems() has run: making the sorted list must leave the order of items()
    // as it is in the file.
    EXPECT_EQ(names(*archiveObject->items()), (std::vector<std::string> { "b", "A", "c" }));
}

TEST(RecordList, BytesAfterTheLastRecordAreIgnored)
{
    Bytes bytes = archive({ namedFile("ONLY") });
    append(bytes, Bytes(300, 0));
    // A complete record, but the master header counts one. The reader has to stop at the count and
    // not go on searching through the zeros.
    append(bytes, record(namedFile("UNCOUNTED")));
    const auto items = itemsOf(bytes);
    ASSERT_TRUE(items);
    EXPECT_EQ(names(*items), (std::vector<std::string> { "ONLY" }));
}

// The name goes into the failure messages, since one loop runs all the cases and the bytes alone
// would not tell which one failed.
struct DamageCase {
    const char *name;
    Bytes bytes;
};

// Records the reader must refuse rather than read past the data.
std::vector<DamageCase> damagedRecords()
{
    std::vector<DamageCase> cases;
    {
        // The thread records end exactly at the end of the file: no data byte follows.
        Record r;
        r.attributeName = "NAME";
        r.threads = { Thread { 2, 0, 0, 0, 0, {} } };
        Bytes bytes = masterHeader(1);
        // The sum is 48 bytes of master header, 58 of attribute section, 4 of name and 16 for the
        // one thread record. The thread is empty, so its data offset equals the file size, which a
        // check for a following byte would trip over.
        append(bytes, record(r)); // 126 bytes, so no padding follows
        cases.push_back({ "threads end at end of file", bytes });
    }
    {
        Bytes bytes = archive({ namedFile("NAME", 40) });
        bytes.resize(bytes.size() - 1); // the data thread runs one byte past the end
        cases.push_back({ "thread data past the end", bytes });
    }
    {
        Record r = namedFile("NAME");
        r.threads[0].eof = 500; // a filename longer than the file
        cases.push_back({ "filename thread past the end", archive({ r }) });
    }
    {
        Record r;
        r.attributeName = std::string(20, 'N');
        Bytes bytes = masterHeader(1);
        append(bytes, record(r));
        bytes.resize(bytes.size() - 10); // the attribute name is cut short
        // The zeros go in front of the record, so they lengthen the file without supplying the
        // missing bytes. The record now starts at 108 and its 20-byte name at 166, but the file
        // ends at 176, after 10 of them.
        bytes.insert(bytes.begin() + 48, 60, 0);
        cases.push_back({ "attribute name past the end", bytes });
    }
    {
        Record r = namedFile("NAME");
        r.attribCount = 20; // shorter than the fixed fields
        cases.push_back({ "attribute section too short", archive({ r }) });
    }
    {
        Record r = namedFile("NAME");
        // At 16 bytes for each thread record this makes 0x100000000 bytes, which is 0 in 32-bit
        // arithmetic. A bounds check done in 32 bits would therefore let the count through.
        r.totalThreadsOverride = 0x10000000; // thread records far past the end
        cases.push_back({ "thread count past the end", archive({ r }) });
    }
    {
        Bytes bytes = masterHeader(1);
        bytes.resize(104, 0); // a record ID with fewer than 56 bytes after it
        // The ID lands at offset 74 of 104, which leaves 26 bytes after it.
        std::copy(kRecordID.begin(), kRecordID.end(), bytes.end() - 30);
        cases.push_back({ "fixed fields past the end", bytes });
    }
    return cases;
}

TEST(RecordList, DamagedRecordsFailTheList)
{
    for (const auto &c : damagedRecords()) {
        for (const auto variant : kBothVariants) {
            auto archiveObject = open(c.bytes, variant);
            // Opening must still succeed for each case, as the damage is to show only when the
            // records are read. Without this check a refused archive would lead to a null pointer
            // in the next line.
            ASSERT_NE(archiveObject, nullptr) << c.name;
            EXPECT_FALSE(archiveObject->archiveItems()) << c.name;
        }
    }
}

TEST(RecordList, EveryTruncationIsAFailureNotAFault)
{
    Record commented = namedFile("FOLDER:FILE", 300);
    // With the comment put first, the cuts pass through comment, filename and file data as well as
    // through the headers of both records.
    commented.threads.insert(commented.threads.begin(), commentThread("A comment & more"));
    Bytes full = archive({ commented, namedFile("OTHER", 50) });
    for (std::size_t size = 0; size < full.size(); ++size) {
        for (const auto variant : kBothVariants) {
            auto archiveObject = open(
                Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size)), variant);
            if (archiveObject) {
                const auto items = archiveObject->archiveItems();
                // A shortened archive may be refused on opening, may fail its list, or may still
                // give both records. A list of one would mean that a record was lost without any
                // sign of it.
                EXPECT_TRUE(!items || items->size() == 2) << size;
            }
        }
    }
}

TEST(Record, ReadsTheHeaderFields)
{
    Record r = namedFile("SYSTEM:FINDER", 1000);
    r.version = 1;
    r.fileSysID = 1;
    r.fileSysInfo = ':';
    r.access = 0xC3;
    r.fileType = 0xFF;
    r.extraType = 0x2000;
    r.storageType = 2;
    // The third thread, after the filename and data threads that namedFile() makes.
    r.threads.push_back(resourceThread(300));
    const auto items = itemsOf(archive({ r }));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    const auto &item = items->front();
    EXPECT_EQ(item.nufile_id, reader::kRecordID);
    EXPECT_EQ(item.attrib_count, 58);
    EXPECT_EQ(item.version_number, 1);
    EXPECT_EQ(item.total_threads, 3u);
    EXPECT_EQ(item.file_sys_info, ':');
    EXPECT_EQ(item.access, 0xC3u);
    EXPECT_EQ(item.file_type, 0xFFu);
    EXPECT_EQ(item.fileType, "SYS");
    EXPECT_EQ(item.extra_type, 0x2000u);
    EXPECT_EQ(item.storage_type, 2);
    // The expected times go through the same conversion as the reader's, so the written-out date
    // text below is what pins the actual day.
    EXPECT_EQ(item.mod_when, gsDateTimeToUnixTime(r.modified));
    EXPECT_EQ(item.archive_when, gsDateTimeToUnixTime(r.archived));
    EXPECT_EQ(item.modificationDateTime, "05 Mar 1988");
    // The two forks add up to 1000 + 300; the filename thread is left out of the sum.
    EXPECT_EQ(item.totalSize, 1300u);
    EXPECT_EQ(item.totalSizeText(), "1300");
    EXPECT_EQ(item.dataDescriptor.uncompressedSize, 1000u);
    EXPECT_EQ(item.dataDescriptor.compressedSize, 1000u);
    EXPECT_EQ(item.dataDescriptor.crc, 0x1234);
    EXPECT_EQ(item.resourceDescriptor.uncompressedSize, 300u);
    // Thread data lies back to back in thread order, so the resource fork starts right after the
    // 1000 stored bytes of the data fork.
    EXPECT_EQ(item.resourceDescriptor.startMark, item.dataDescriptor.startMark + 1000);
}

TEST(Record, DateTextsUseTheCalendarYear)
{
    // 30 December 2024 lies in week 1 of 2025; the text still says 2024.
    Record r = namedFile("NEWYEAR");
    // The arguments run second, minute, hour, year, day, month. The year counts from 1900 and day
    // and month count from 0, so 124, 29, 11 is 30 December 2024, and 99, 0, 0 below is 1 January
    // 1999.
    r.created = dateTime(0, 0, 12, 124, 29, 11);
    r.modified = dateTime(0, 0, 12, 99, 0, 0);
    const auto items = itemsOf(archive({ r }));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->front().creationDateTime, "30 Dec 2024");
    EXPECT_EQ(items->front().modificationDateTime, "01 Jan 1999");
}

TEST(Record, DiskImageSizeComesFromItsBlocks)
{
    // The thread length (136192 here) is unreliable in real archives: blocks x block size is
    // what the disk holds, as NuLib2 lists it.
    struct Case {
        // Needed because the same numbers mean different sizes: 280 blocks of 256 give 143360
        // under file system 2, where 512 is used instead, but 71680 under file system 1.
        std::uint16_t fileSysID;
        std::uint32_t blocks;
        std::uint16_t blockSize;
        std::uint32_t size;
    } const cases[] = {
        { 1, 280, 512, 143360 }, // a 5.25" ProDOS disk
        { 1, 1600, 512, 819200 }, // a 3.5" disk
        { 1, 280, 2, 143360 }, // a ShrinkIt that stored a storage type: 512-byte blocks
        { 1, 280, 13, 143360 },
        { 2, 280, 256, 143360 }, // old GS/ShrinkIt's DOS 3.3 floppy: 512-byte blocks
        { 1, 280, 256, 71680 }, // the same block size elsewhere is taken as it is
        { 1, 100, 1024, 102400 },
        { 1, 0, 512, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.blocks << " x " << c.blockSize);
        Record r;
        r.attributeName = "DISK";
        r.fileSysID = c.fileSysID;
        // For a disk image the extra type holds the number of blocks and the storage type the
        // block size, in place of their meaning for files.
        r.extraType = c.blocks;
        r.storageType = c.blockSize;
        // None of the expected sizes equals 136192, so a reader that trusted the thread length
        // would fail every case. The compressed size of 2000 still comes from the thread.
        r.threads = { diskThread(136192, 2000) };
        const auto items = itemsOf(archive({ r }));
        ASSERT_TRUE(items);
        EXPECT_EQ(items->front().dataDescriptor.uncompressedSize, c.size);
        EXPECT_EQ(items->front().dataDescriptor.compressedSize, 2000u);
        EXPECT_EQ(items->front().totalSize, c.size);
    }
}

TEST(Record, FilenameThreadWinsOverTheAttributeName)
{
    Record r = namedFile("THREAD.NAME");
    r.attributeName = "ATTR.NAME";
    for (const auto variant : kBothVariants) {
        const auto items = itemsOf(archive({ r }), variant);
        ASSERT_TRUE(items);
        EXPECT_EQ(items->front().fileName, "THREAD.NAME");
    }
}

TEST(Record, NamesAreMacOSRoman)
{
    // "café™" as GS/OS writes it; not valid UTF-8, yet a name in both variants.
    const std::string macRoman = "caf\x8E\xAA";
    // This record has its name in the attribute section, while namedFile() uses a filename thread.
    // Both ways must decode the same bytes to the same text.
    Record attribute;
    attribute.attributeName = macRoman;
    attribute.threads = { dataThread(4) };
    for (const auto variant : kBothVariants) {
        const auto items = itemsOf(archive({ namedFile(macRoman), attribute }), variant);
        ASSERT_TRUE(items);
        EXPECT_EQ(names(*items), (std::vector<std::string> { "café™", "café™" }));
    }
}

TEST(Record, RecordWithoutANameStaysInTheList)
{
    // It has neither an attribute name nor a filename thread. The item must stay without a name
    // and sort ahead of the named ones, not drop out or fail the list.
    Record unnamed;
    unnamed.threads = { dataThread(4) };
    const auto items
        = itemsOf(archive({ namedFile("B"), unnamed, namedFile("A") }), reader::Variant::Importer);
    ASSERT_TRUE(items);
    EXPECT_EQ(names(*items), (std::vector<std::string> { "<none>", "A", "B" }));
}

TEST(Record, CommentsOnlyInThePreview)
{
    Record r = namedFile("README");
    // Contains all five characters that HTML escaping replaces, so the preview's text can go into
    // a page as it is.
    r.threads.push_back(commentThread("Say <b>\"hi\"</b> & 'bye'"));
    const auto preview = itemsOf(archive({ r }), reader::Variant::Preview);
    const auto importer = itemsOf(archive({ r }), reader::Variant::Importer);
    ASSERT_TRUE(preview && importer);
    EXPECT_EQ(
        preview->front().comments, "Say &lt;b&gt;&quot;hi&quot;&lt;/b&gt; &amp; &#39;bye&#39;");
    // The importer leaves the comment unset, which is not the same as an empty comment.
    EXPECT_FALSE(importer->front().comments);
}

TEST(Record, ALaterThreadOfTheSameKindReplacesTheEarlier)
{
    Record r = namedFile("FIRST", 10);
    r.threads.push_back(filenameThread("SECOND"));
    r.threads.push_back(dataThread(30));
    const auto items = itemsOf(archive({ r }));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->front().fileName, "SECOND");
    EXPECT_EQ(items->front().dataDescriptor.uncompressedSize, 30u);
    // The descriptor describes the last data thread, but the total still adds up both: 10 + 30.
    EXPECT_EQ(items->front().totalSize, 40u);
}

TEST(Record, TotalSizeWrapsAt32Bits)
{
    Record r = namedFile("BIG", 4);
    // Only the stated length grows; the stored data stays at 4 bytes, so the record still fits in
    // the file. With the resource fork the sum is 0xFFFFFFF0 + 0x20 = 0x100000010, of which the
    // low 32 bits, 0x10, remain.
    r.threads[1].eof = 0xFFFFFFF0u;
    r.threads.push_back(resourceThread(0x20));
    r.threads.back().eof = 0x20;
    const auto items = itemsOf(archive({ r }), reader::Variant::Importer);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->front().totalSize, 0x10u);
    EXPECT_EQ(items->front().totalSizeText(), "16");
}

struct TypeNameCase {
    std::uint32_t type;
    const char *name;
};

class TypeNames : public testing::TestWithParam<TypeNameCase> { };

TEST_P(TypeNames, ComeFromTheSharedTable)
{
    // An archive without records is enough, because the lookup needs nothing but the type number.
    auto archiveObject = open(archive({}), reader::Variant::Preview);
    ASSERT_NE(archiveObject, nullptr);
    EXPECT_EQ(archiveObject->stringWithFileType(GetParam().type), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Reader, TypeNames,
    testing::Values(TypeNameCase { 4, "TXT" }, TypeNameCase { 0xA0, "WP " },
        TypeNameCase { 0x0D, "$0D" }, TypeNameCase { 256, "???" }, TypeNameCase { 0xFF, "SYS" }));

TEST(Record, StringAtOffsetIsBoundsChecked)
{
    auto archiveObject = open(archive({ namedFile("NAME") }), reader::Variant::Preview);
    ASSERT_NE(archiveObject, nullptr);
    const auto size = archiveObject->endOfDataMark();
    EXPECT_TRUE(archiveObject->stringAtOffset(0, size));
    EXPECT_FALSE(archiveObject->stringAtOffset(0, size + 1));
    EXPECT_FALSE(archiveObject->stringAtOffset(size, 1));
    // The sum of offset and length wraps to 1 in 64 bits, so a check that only compares the sum
    // with the size would accept it.
    EXPECT_FALSE(archiveObject->stringAtOffset(~0ull, 2));
}

} // namespace
