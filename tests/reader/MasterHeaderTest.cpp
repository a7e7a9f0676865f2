// SPDX-License-Identifier: Apache-2.0
#include "NufxBuilder.h"

#include "core/convert/DateTime.h"
#include "plugins/common/CoreConversions.h"
#include "reader/PackrillArchive.h"

#include <cstring>
#include <ctime>
#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::test::nufx;

namespace {

// Checks how the reader finds and reads a master header, using archives built in memory. The tests
// place header bytes at chosen offsets, pass the buffer through this helper with the preview or
// importer configuration, and look at the kind, offset and fields reported. A null result means
// the bytes were refused, so it is checked before the archive is used. The date tests open no
// archive: they hold gsDateTimeToUnixTime to the core conversion and to the local calendar.
std::unique_ptr<reader::PackrillArchive> open(
    Bytes bytes, reader::Variant variant = reader::Variant::Preview)
{
    return reader::PackrillArchive::initWithData(std::move(bytes),
        variant == reader::Variant::Preview ? plugin::previewReaderConfig()
                                            : plugin::importerReaderConfig());
}

// A file of the given size with a master header (of the given record count) at the offset.
Bytes withMasterAt(std::size_t offset, std::size_t size, std::uint32_t records = 0)
{
    // Made large enough for the whole header first, so the copy stays in bounds; the resize
    // afterwards then sets the requested size, cutting the header if it reaches past it.
    Bytes bytes(std::max(size, offset + 48), 0);
    const Bytes header = masterHeader(records);
    std::copy(header.begin(), header.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    bytes.resize(size);
    return bytes;
}

void putAt(Bytes &bytes, std::size_t offset, const Bytes &what)
{
    // Grows the buffer with zeros when needed and never shrinks it, so bytes outside the written
    // range keep their values.
    if (bytes.size() < offset + what.size())
        bytes.resize(offset + what.size(), 0);
    std::copy(what.begin(), what.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// kind and headerOffset are compared when opens is true; rows that expect a refusal carry zeros
// there.
struct WrapperCase {
    const char *name;
    std::size_t masterOffset;
    std::size_t fileSize;
    bool opens;
    std::int32_t kind;
    std::uint64_t headerOffset;
};

class WrapperDetection : public testing::TestWithParam<WrapperCase> { };

TEST_P(WrapperDetection, FindsTheMasterHeaderWhereTheWrapperPutsIt)
{
    const WrapperCase &c = GetParam();
    for (const auto variant : { reader::Variant::Preview, reader::Variant::Importer }) {
        auto archive = open(withMasterAt(c.masterOffset, c.fileSize, 3), variant);
        ASSERT_EQ(archive != nullptr, c.opens) << c.name;
        // A refusal that was expected ends the case here, since there is no archive to ask.
        if (!archive)
            continue;
        EXPECT_EQ(archive->kind(), c.kind);
        EXPECT_EQ(archive->headerOffset(), c.headerOffset);
        EXPECT_EQ(archive->total_records(), 3u);
        EXPECT_EQ(archive->endOfDataMark(), c.fileSize);
        // Nothing has called archiveItems, so the list is still empty although the header claims
        // three records.
        EXPECT_EQ(archive->items()->size(), 0u);
    }
}

// The rows come in pairs around the limits. 103 bytes are refused though they hold a whole header,
// and 104 are accepted; offset 175 is still found, and 176 is not.
INSTANTIATE_TEST_SUITE_P(Reader, WrapperDetection,
    testing::Values(WrapperCase { "too short", 0, 103, false, 0, 0 },
        WrapperCase { "smallest", 0, 104, true, reader::kPlainArchive, 0 },
        WrapperCase { "plain", 0, 400, true, reader::kPlainArchive, 0 },
        WrapperCase { "binary II", 128, 400, true, reader::kBinaryIIArchive, 128 },
        WrapperCase { "last Binary II offset", 175, 400, true, reader::kBinaryIIArchive, 175 },
        WrapperCase { "past the Binary II search", 176, 400, false, 0, 0 },
        WrapperCase { "far out", 300, 600, false, 0, 0 }),
    [](const auto &info) {
        std::string name = info.param.name;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// The place of the pattern decides the kind. The two offsets used differ by 128, the length of a
// Binary II header in front of the same stub.
struct SelfExtractingCase {
    std::size_t patternOffset;
    std::int32_t kind;
};

class SelfExtracting : public testing::TestWithParam<SelfExtractingCase> { };

TEST_P(SelfExtracting, SkipsTheStubAndItsDecoyHeader)
{
    // The stub's own "NuFile" + "NuFX" pattern is a decoy; the real master header follows the
    // 12005-byte stub (one byte of padding here puts it at 12006).
    Bytes bytes(13000, 0x11);
    // Cut to ten bytes, the decoy keeps the six-byte master ID, and the record ID replaces the
    // other four. The count of 99 is lost with the rest.
    Bytes decoy = masterHeader(99);
    decoy.resize(10);
    std::copy(kRecordID.begin(), kRecordID.end(), decoy.begin() + 6);
    putAt(bytes, GetParam().patternOffset, decoy);
    putAt(bytes, 12006, masterHeader(7, 1));
    auto archive = open(bytes);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->kind(), GetParam().kind);
    // The offset reported is the end of the stub, not 12006 where the header's bytes begin. The
    // count of 7 on the next line shows that the real header was read.
    EXPECT_EQ(archive->headerOffset(), 12005u);
    EXPECT_EQ(archive->total_records(), 7u);
}

INSTANTIATE_TEST_SUITE_P(Reader, SelfExtracting,
    testing::Values(SelfExtractingCase { 911, reader::kSelfExtractingArchive },
        SelfExtractingCase { 1039, reader::kSelfExtractingBinaryIIArchive }));

TEST(SelfExtracting, ShorterThanTheStubIsRejected)
{
    // A six-byte master ID at 12005 ends at 12011, so the smaller size is one byte short of
    // holding it and the larger one just fits it.
    for (const std::size_t size : { 12010u, 12011u }) {
        Bytes bytes(size, 0x11);
        Bytes pattern = kMasterID;
        append(pattern, kRecordID);
        putAt(bytes, 911, pattern);
        // Even with a master ID right after the stub, 12010 bytes cannot hold it.
        if (size >= 12011)
            putAt(bytes, 12005, Bytes(kMasterID.begin(), kMasterID.end()));
        bytes.resize(size);
        EXPECT_EQ(open(bytes), nullptr) << size; // 12011 has no room for a 48-byte header either
    }
}

TEST(MasterHeader, ReadsEveryFieldAndChecksNothing)
{
    Bytes bytes = withMasterAt(0, 200);
    // Overwrites the first header with one of the same length whose values differ from the
    // defaults, so a field read from the wrong place or left at a default is noticed.
    putAt(bytes, 0, masterHeader(5, 0x7777, 0xDEAD, 0x12345678));
    auto archive = open(bytes);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->master_crc(), 0xDEAD);
    EXPECT_EQ(archive->master_version(), 0x7777);
    EXPECT_EQ(archive->master_eof(), 0x12345678u);
    EXPECT_EQ(archive->total_records(), 5u);
    // masterHeader writes this fixed date, 5 March 1988 at 12:30, with day and month counted from
    // zero.
    EXPECT_EQ(archive->archive_create_when(), dateTime(0, 30, 12, 88, 4, 2));
    const std::array<std::uint8_t, 6> id { 0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5 };
    EXPECT_EQ(archive->nufile_id(), id);
}

TEST(MasterHeader, UnreadableFileIsNoArchive)
{
    const auto config = plugin::previewReaderConfig();
    // A missing file and a directory both end in a null result.
    EXPECT_EQ(reader::PackrillArchive::initWithPath("/nonexistent/archive.shk", config), nullptr);
    EXPECT_EQ(reader::PackrillArchive::initWithPath("/", config), nullptr);
}

// Gives the core conversion the same eight bytes that gsDateTimeToUnixTime takes as one integer,
// so both work from identical input.
core::DateTimeRecord unpack(std::uint64_t packed)
{
    core::DateTimeRecord r;
    std::memcpy(
        static_cast<void *>(&r), &packed, 8); // the record's bytes in order, little-endian host
    return r;
}

TEST(GsDateTime, FollowsTheApplicationsRule)
{
    const std::uint64_t records[] = {
        0,
        dateTime(59, 59, 23, 39, 30, 11),
        dateTime(0, 0, 0, 40, 0, 0),
        dateTime(5, 4, 3, 124, 1, 1),
        dateTime(70, 70, 30, 88, 40, 14), // out-of-range fields roll over
        dateTime(0, 30, 12, 88, 4, 2),
    };
    // The two conversions are compared with each other, so no timestamp that depends on the time
    // zone has to be written down.
    for (const std::uint64_t packed : records)
        EXPECT_EQ(gsDateTimeToUnixTime(packed), core::DateTimeToUNIXTime(unpack(packed)))
            << std::hex << packed;
}

TEST(GsDateTime, MonthElevenDayThirtyIsNewYearsEve)
{
    // The packed day counts from zero, so 30 becomes tm_mday 31. The packed month and tm_mon both
    // count from zero, so 11 stays 11.
    const std::time_t t
        = static_cast<std::time_t>(gsDateTimeToUnixTime(dateTime(0, 0, 12, 99, 30, 11)));
    std::tm parts {};
    ASSERT_NE(localtime_r(&t, &parts), nullptr);
    EXPECT_EQ(parts.tm_mday, 31);
    EXPECT_EQ(parts.tm_mon, 11);
    EXPECT_EQ(parts.tm_year, 99);
}

} // namespace
