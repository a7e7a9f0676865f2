// SPDX-License-Identifier: Apache-2.0
#include "core/item/NuFXAttributeBlock.h"
#include "core/item/PackrillArchiveItem.h"

#include <gtest/gtest.h>

#include <ctime>
#include <numeric>

namespace quillane::core {
namespace {

// Tests the 64-byte attribute block that PackrillArchiveItem writes with extendedAttributes and
// reads with setExtendedAttributes, along with the item's exchange of host attributes. Most tests
// start from sampleItem, encode it, and then either check single bytes against the layout or
// decode into a second item and compare fields. The layout is fixed: four little-endian numbers in
// bytes 0 to 9, an eight-byte date at 10, the option list's size at 18 and up to 44 bytes of the
// list from 20. A longer list keeps its true size in the block and is completed later through
// restoreOptionList.
std::vector<std::uint8_t> sequence(std::size_t size, std::uint8_t start)
{
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), start);
    return bytes;
}

// The values are picked to expose misplaced bytes: 0x0102 and 0x0205 have two different halves,
// and access has bits set in its lowest and highest byte. The option list runs past 0xFF, so its
// 18 bytes are 0xF0 to 0xFF followed by 0x00 and 0x01. optionListSize must match the length of
// optionListData, since the two are set separately.
PackrillArchiveItem sampleItem()
{
    PackrillArchiveItem item;
    item.fileSysID = 0x0102;
    item.fileSysInfo = ':';
    item.access = 0x800000E3;
    item.storageType = 0x0205;
    item.archivedDateTime = 1700000000;
    item.optionListSize = 18;
    item.optionListData = sequence(18, 0xF0);
    return item;
}

TEST(NuFXAttributeBlock, FieldsSitAtTheirOffsetsLittleEndian)
{
    const NuFXAttributeBytes block = sampleItem().extendedAttributes();
    EXPECT_EQ(block[0], 0x02);
    EXPECT_EQ(block[1], 0x01);
    EXPECT_EQ(block[2], 0x3A);
    EXPECT_EQ(block[3], 0x00);
    EXPECT_EQ(readLE32(block, 4), 0x800000E3u);
    EXPECT_EQ(block[4], 0xE3);
    EXPECT_EQ(block[7], 0x80);
    EXPECT_EQ(block[8], 0x05);
    EXPECT_EQ(block[9], 0x02);
    // The expected date comes from the same conversion the library offers, so these eight checks
    // cover where each part is stored, not whether the calendar arithmetic is right.
    const DateTimeRecord when = UNIXTimeToDateTime(1700000000);
    EXPECT_EQ(block[10], when.second);
    EXPECT_EQ(block[11], when.minute);
    EXPECT_EQ(block[12], when.hour);
    EXPECT_EQ(block[13], when.year);
    EXPECT_EQ(block[14], when.day);
    EXPECT_EQ(block[15], when.month);
    EXPECT_EQ(block[16], when.filler);
    EXPECT_EQ(block[17], when.weekDay);
    EXPECT_EQ(block[18], 18);
    EXPECT_EQ(block[19], 0);
    // The cast wraps as sequence does: at i = 16 the sum 0x100 becomes 0x00.
    for (std::size_t i = 0; i < 18; ++i)
        EXPECT_EQ(block[20 + i], std::uint8_t(0xF0 + i));
    // The list starts at 20 and has 18 bytes, so padding starts at 38.
    for (std::size_t i = 38; i < 64; ++i)
        EXPECT_EQ(block[i], 0) << "byte " << i;
}

TEST(NuFXAttributeBlock, NoOptionListLeavesTheTailZero)
{
    PackrillArchiveItem item = sampleItem();
    item.optionListSize = 0;
    item.optionListData.clear();
    const NuFXAttributeBytes block = item.extendedAttributes();
    // Starting at 18 rather than 20 covers the size field as well as the list bytes.
    for (std::size_t i = 18; i < 64; ++i)
        EXPECT_EQ(block[i], 0) << "byte " << i;
}

TEST(NuFXAttributeBlock, RoundTripThroughAnItem)
{
    struct Case {
        const char *label;
        std::uint16_t optionSize;
    };
    // 44 is the largest list that fits, because 64 - 20 = 44; 0 and 18 cover the absent and the
    // partly filled area.
    for (const Case c : { Case { "none", 0 }, Case { "18 bytes", 18 }, Case { "44 bytes", 44 } }) {
        SCOPED_TRACE(c.label);
        PackrillArchiveItem item = sampleItem();
        item.optionListSize = c.optionSize;
        // Counting from 1 keeps each list byte nonzero, so a lost byte cannot pass for zero
        // padding.
        item.optionListData = sequence(c.optionSize, 1);
        PackrillArchiveItem back;
        back.setExtendedAttributes(item.extendedAttributes());
        EXPECT_EQ(back.fileSysID, item.fileSysID);
        EXPECT_EQ(back.fileSysInfo, item.fileSysInfo);
        // sampleItem assigns no separator; the expected ":" follows from fileSysInfo, which is
        // 0x3A.
        EXPECT_EQ(back.separator, std::optional<std::string>(":"));
        EXPECT_EQ(back.access, item.access);
        EXPECT_EQ(back.storageType, item.storageType);
        EXPECT_EQ(back.archivedDateTime, item.archivedDateTime);
        EXPECT_EQ(back.optionListSize, item.optionListSize);
        EXPECT_EQ(back.optionListData, item.optionListData);
        EXPECT_FALSE(back.optionListIsPartial());
    }
}

TEST(NuFXAttributeBlock, ArchiveDateKeepsTheSecondFrom1940To2039)
{
    // The block has one byte for the year, so a hundred-year window is tested at both ends, on
    // either side of 1970, where the Unix time changes sign, and at the turn of the century.
    for (const int year : { 1940, 1969, 1970, 1999, 2000, 2024, 2039 }) {
        std::tm parts {};
        // tm_year counts from 1900, giving 40 for 1940 and 139 for 2039; tm_mon counts from 0, so
        // 6 is July.
        parts.tm_year = year - 1900;
        parts.tm_mon = 6;
        parts.tm_mday = 15;
        parts.tm_hour = 13;
        parts.tm_min = 14;
        parts.tm_sec = 15;
        // A negative value makes mktime work out whether daylight saving time applies to that
        // local date.
        parts.tm_isdst = -1;
        const UnixTime when = std::mktime(&parts);
        PackrillArchiveItem item;
        item.archivedDateTime = when;
        PackrillArchiveItem back;
        back.setExtendedAttributes(item.extendedAttributes());
        EXPECT_EQ(back.archivedDateTime, when) << year;
    }
}

TEST(NuFXAttributeBlock, SeparatorFollowsFileSysInfoOrStays)
{
    struct Case {
        std::uint16_t fileSysInfo;
        std::optional<std::string> separator;
    };
    // The first three codes select a separator. 0 and 0x7C select none, and the item must then
    // keep the one it had.
    const Case cases[]
        = { { 0x3A, ":" }, { 0x2F, "/" }, { 0x5C, "\\" }, { 0, "previous" }, { 0x7C, "previous" } };
    for (const Case &c : cases) {
        PackrillArchiveItem item;
        item.separator = "previous";
        // Apart from the two bytes written next the block is zero, so fileSysInfo is the one input
        // that varies.
        NuFXAttributeBytes block {};
        writeLE16(block, nufxblock::kFileSysInfoOffset, c.fileSysInfo);
        item.setExtendedAttributes(block);
        EXPECT_EQ(item.separator, c.separator) << c.fileSysInfo;
        // The raw number is kept even where it selects no separator, as with 0x7C.
        EXPECT_EQ(item.fileSysInfo, c.fileSysInfo);
    }
}

TEST(NuFXAttributeBlock, ShortBlocksReadAsZeroAndLongOnesStopAt64)
{
    const NuFXAttributeBytes full = sampleItem().extendedAttributes();
    // Six bytes end in the middle of access: 0x800000E3 is stored as E3 00 00 80, and the cut
    // keeps E3 00.
    const NuFXAttributeBlock shortBlock = NuFXAttributeBlock::decode(std::span(full).first(6));
    EXPECT_EQ(shortBlock.fileSysID, 0x0102);
    EXPECT_EQ(shortBlock.fileSysInfo, 0x3A);
    EXPECT_EQ(shortBlock.access, 0xE3u); // the two missing high bytes read as zero
    EXPECT_EQ(shortBlock.storageType, 0);
    std::vector<std::uint8_t> longer(full.begin(), full.end());
    // Adds 36 bytes of 0xFF after the block; had decoding used them, the comparisons below would
    // differ.
    longer.resize(100, 0xFF);
    EXPECT_EQ(NuFXAttributeBlock::decode(longer), NuFXAttributeBlock::decode(full));
    EXPECT_EQ(NuFXAttributeBlock::decode(longer).encode(), full);
}

// A 60-byte list exceeds the 44-byte area by 16. The block then holds the first 44 bytes with the
// size 60, and overflowOptionList hands out the entire list, not just the 16 bytes left over, so
// that it can be kept elsewhere.
TEST(NuFXAttributeBlock, LongOptionListKeepsItsSizeAndComesBackWhole)
{
    PackrillArchiveItem item = sampleItem();
    const auto whole = sequence(60, 0x10);
    item.optionListSize = 60;
    item.optionListData = whole;
    const NuFXAttributeBytes block = item.extendedAttributes();
    EXPECT_EQ(readLE16(block, nufxblock::kOptionSizeOffset), 60);
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 44, block.begin() + 20));
    ASSERT_TRUE(item.overflowOptionList());
    EXPECT_EQ(*item.overflowOptionList(), whole);

    PackrillArchiveItem back;
    back.setExtendedAttributes(block);
    // The size says 60 while 44 bytes are present; this difference marks the list as partial.
    EXPECT_EQ(back.optionListSize, 60);
    EXPECT_EQ(back.optionListData.size(), 44u);
    EXPECT_TRUE(back.optionListIsPartial());

    // The changed byte lies within the 44 the block does hold, so the mismatch can be detected.
    auto foreign = whole;
    foreign[3] ^= 0xFF; // not this block's list
    EXPECT_FALSE(back.restoreOptionList(foreign));
    // These 50 bytes agree with the stored part, but their count is not the recorded 60. Neither
    // refusal stops the correct list from being accepted afterwards.
    EXPECT_FALSE(back.restoreOptionList(std::span(whole).first(50)));
    EXPECT_TRUE(back.restoreOptionList(whole));
    EXPECT_EQ(back.optionListData, whole);
    EXPECT_FALSE(back.optionListIsPartial());

    PackrillArchiveItem small = sampleItem();
    EXPECT_FALSE(small.overflowOptionList());
}

TEST(NuFXAttributeBlock, DefaultBlock)
{
    // Bound by reference on purpose, since the next line compares addresses; a copy would have its
    // own.
    const NuFXAttributeBytes &block = defaultExtendedAttributes();
    EXPECT_EQ(&block, &defaultExtendedAttributes()) << "one process-wide block";
    const NuFXAttributeBlock fields = NuFXAttributeBlock::decode(block);
    EXPECT_EQ(fields.fileSysID, 1);
    EXPECT_EQ(fields.fileSysInfo, 0x2F);
    EXPECT_EQ(fields.access, 0xE3u);
    EXPECT_EQ(fields.storageType, 0);
    EXPECT_EQ(fields.optionListSize, 0);
    const UnixTime launched = DateTimeToUNIXTime(fields.archiveWhen);
    // The difference is taken without its sign, so the block may be up to an hour older or newer
    // than the present time.
    EXPECT_LE(std::llabs(launched - UnixTime(std::time(nullptr))), 3600) << "archived at launch";
    for (std::size_t i = 18; i < 64; ++i)
        EXPECT_EQ(block[i], 0);
}

TEST(PackrillArchiveItem, HostAttributesOfAnHfsRecordAreItsCodes)
{
    PackrillArchiveItem item;
    item.fileSysID = kFileSysHFS;
    item.fileType = fourCharCode("APPL");
    item.auxType = fourCharCode("ttxt");
    item.creationDateTime = 100;
    item.modificationDateTime = 200;
    const HostAttributes attrs = item.attributes();
    EXPECT_EQ(attrs.codes.typeCode, fourCharCode("APPL"));
    EXPECT_EQ(attrs.codes.creatorCode, fourCharCode("ttxt"));
    EXPECT_EQ(attrs.creationDate, 100);
    EXPECT_EQ(attrs.modificationDate, 200);

    PackrillArchiveItem back;
    // The file system is set by hand before setAttributes, because the test does not expect the
    // attributes to supply it.
    back.fileSysID = kFileSysHFS;
    back.setAttributes(attrs);
    EXPECT_EQ(back.fileType, item.fileType);
    EXPECT_EQ(back.auxType, item.auxType);
    EXPECT_EQ(back.creationDateTime, 100);
    EXPECT_EQ(back.modificationDateTime, 200);
}

// ProDOS types take a detour here: attributes() turns them into host codes, and setAttributes must
// recover both numbers from those. The pairs include an auxiliary type of 0 and one with its top
// bit set, 0xDB07.
TEST(PackrillArchiveItem, ProdosTypesSurviveTheHostCodes)
{
    struct Case {
        std::uint32_t fileType, auxType;
    };
    for (const Case c :
        { Case { 0xFC, 0x0801 }, Case { 0x04, 0 }, Case { 0x06, 0x2000 }, Case { 0xB3, 0xDB07 } }) {
        PackrillArchiveItem item;
        item.fileSysID = 1;
        item.fileType = c.fileType;
        item.auxType = c.auxType;
        PackrillArchiveItem back;
        back.fileSysID = 1;
        back.setAttributes(item.attributes());
        EXPECT_EQ(back.fileType, c.fileType);
        EXPECT_EQ(back.auxType, c.auxType);
    }
}

TEST(PackrillArchiveItem, ForksWithoutAnOwnerAreNone)
{
    PackrillArchiveItem item;
    EXPECT_FALSE(item.contentsOfDataFork());
    EXPECT_FALSE(item.contentsOfResourceFork());
}

} // namespace
} // namespace quillane::core
