// SPDX-License-Identifier: Apache-2.0
// The record scanner over small archives built byte by byte: where it finds records, what it
// makes of the bytes between them, and that no input takes it outside the data.
#include "reader/RecordScanner.h"
#include "reader/NufxBuilder.h"
#include "reader/PackrillArchive.h"

#include "plugins/common/CoreConversions.h"

#include <gtest/gtest.h>

#include <random>

namespace quillane::test {
namespace {

using namespace nufx;
using reader::DamagedStretch;
using reader::RecordScan;

// Damages a known three-record archive in chosen places, scans it, and compares the records and
// damaged stretches found with what the damage should leave. threeFiles() and archiveWithCrcs()
// give the intact bytes, and offsetsOf() tells where each record begins, so a test can hit one
// header and leave its neighbours whole. A loop over random damage checks only that the reported
// ranges stay within the data. The last test takes the same damage through the plug-in reader.
RecordScan scan(const Bytes &bytes)
{
    return reader::scanRecords(reader::ByteView(std::span<const std::uint8_t>(bytes)));
}

// Tests call this once for the bytes and again for the offsets, so it must return the same records
// every time. Names and sizes all differ, which makes a mixed-up record visible.
std::vector<Record> threeFiles()
{
    return { namedFile("ALPHA", 300), namedFile("BETA", 500), namedFile("GAMMA", 200) };
}

// Offsets of the three records in archiveWithCrcs(threeFiles()).
std::vector<std::size_t> offsetsOf(const std::vector<Record> &records)
{
    std::vector<std::size_t> offsets;
    // The first record follows the 48-byte master header.
    std::size_t at = 48;
    for (const Record &r : records) {
        offsets.push_back(at);
        // The full length counts, header and thread data together, since the next record starts
        // right behind it.
        at += recordWithCrc(r).size();
    }
    return offsets;
}

TEST(RecordScanner, KnownCrcAndAnIntactArchive)
{
    const std::string text = "123456789";
    EXPECT_EQ(reader::nufxCrc16(
                  std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size())),
        0x31C3); // CRC-16/XMODEM check value
    const Bytes bytes = archiveWithCrcs(threeFiles());
    const auto result = scan(bytes);
    ASSERT_EQ(result.records.size(), 3u);
    // An intact archive must leave no stretch at all, so the master header may not be reported as
    // damage.
    EXPECT_TRUE(result.stretches.empty());
    const auto offsets = offsetsOf(threeFiles());
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(result.records[i].offset, offsets[i]);
        EXPECT_FALSE(result.records[i].cutOff());
    }
    EXPECT_EQ(result.records[1].rawName, "BETA");
    EXPECT_EQ(result.expectedRecords(), 3u);
}

TEST(RecordScanner, DamageBetweenRecordsIsFoundAndTheWalkGoesOn)
{
    const Bytes intact = archiveWithCrcs(threeFiles());
    const auto offsets = offsetsOf(threeFiles());
    struct Case {
        std::string label;
        Bytes bytes;
        std::vector<std::string> names; // records with intact headers
        std::vector<DamagedStretch::Kind> stretches;
        bool lastCutOff = false;
    };
    std::vector<Case> cases;
    // The first case cuts GAMMA 120 bytes in, behind its header, so the record is still listed but
    // marked as cut off. The second cuts it 30 bytes in, within the 58 bytes of fixed fields, so
    // there is no record to list and only a stretch remains.
    cases.push_back({ "cut inside the last record",
        Bytes(intact.begin(), intact.begin() + long(offsets[2] + 120)),
        { "ALPHA", "BETA", "GAMMA" }, {}, true });
    cases.push_back({ "cut inside the last header",
        Bytes(intact.begin(), intact.begin() + long(offsets[2] + 30)), { "ALPHA", "BETA" },
        { DamagedStretch::Kind::HeaderCutOff } });
    Bytes flipped = intact;
    // One bit changes behind the record ID. The ID is still found but the header no longer matches
    // its CRC, so the stretch is HeaderDamaged and the walk has to find GAMMA by itself.
    flipped[offsets[1] + 24] ^= 0x01;
    cases.push_back({ "flipped header", flipped, { "ALPHA", "GAMMA" },
        { DamagedStretch::Kind::HeaderDamaged } });
    Bytes zeroed = intact;
    // This wipes the ID along with the next four bytes, so nothing marks the place as a record and
    // the kind is NoHeader instead.
    std::fill_n(zeroed.begin() + long(offsets[1]), 8, 0);
    cases.push_back(
        { "zeroed ID", zeroed, { "ALPHA", "GAMMA" }, { DamagedStretch::Kind::NoHeader } });
    Bytes joined = intact;
    // The second master header now lies between GAMMA and the next ALPHA, and must count neither
    // as damage nor as the end of the walk.
    joined.insert(joined.end(), intact.begin(), intact.end());
    cases.push_back(
        { "two archives", joined, { "ALPHA", "BETA", "GAMMA", "ALPHA", "BETA", "GAMMA" }, {} });
    Bytes padded = intact;
    padded.resize(padded.size() + 100, 0);
    cases.push_back({ "zero padding at the end", padded, { "ALPHA", "BETA", "GAMMA" }, {} });

    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = scan(c.bytes);
        std::vector<std::string> names;
        for (const auto &record : result.records)
            names.push_back(record.rawName);
        EXPECT_EQ(names, c.names);
        std::vector<DamagedStretch::Kind> kinds;
        for (const auto &stretch : result.stretches) {
            kinds.push_back(stretch.kind);
            EXPECT_LE(stretch.offset + stretch.length, c.bytes.size());
        }
        EXPECT_EQ(kinds, c.stretches);
        // Stops the case here, because back() on an empty vector is undefined.
        ASSERT_FALSE(result.records.empty());
        EXPECT_EQ(result.records.back().cutOff(), c.lastCutOff);
        // The joined case gives six records from two archives of three, so the expected number
        // can't simply be that of the first master header.
        EXPECT_GE(result.expectedRecords(), result.records.size());
    }
}

TEST(RecordScanner, ArbitraryBytesNeverLeadOutside)
{
    // The fixed seed makes each run use the same bytes, so a failing round can be repeated.
    std::mt19937 rng(11);
    const Bytes intact = archiveWithCrcs(threeFiles());
    for (int round = 0; round < 300; ++round) {
        Bytes bytes = intact;
        // The remainder by size + 1 allows every length from 0 up to the whole archive. At length
        // 0 the loop below is skipped, as it would otherwise divide by zero.
        bytes.resize(rng() % (intact.size() + 1));
        for (int n = 0; n < 6 && !bytes.empty(); ++n)
            bytes[rng() % bytes.size()] = std::uint8_t(rng());
        const auto result = scan(bytes);
        for (const auto &record : result.records) {
            EXPECT_LE(record.offset + record.available, bytes.size());
            EXPECT_LE(record.headerLength, record.length);
        }
        for (const auto &stretch : result.stretches)
            EXPECT_LE(stretch.offset + stretch.length, bytes.size());
    }
    // Each byte could be the start of a record ID, yet no complete ID ever follows.
    const Bytes ids(4000, 0x4E);
    EXPECT_FALSE(scan(ids).foundNufx());
    EXPECT_FALSE(scan({}).foundNufx());
}

TEST(RecordScanner, ThePlugInReaderListsTheIntactRecordsOfADamagedArchive)
{
    const auto offsets = offsetsOf(threeFiles());
    Bytes bytes = archiveWithCrcs(threeFiles());
    bytes[offsets[1] + 24] ^= 0x01; // BETA's header
    bytes.resize(offsets[2] + 60); // GAMMA cut off in its data
    bytes.insert(bytes.end(), 0); // keeps the reader's minimum size whatever the cut
    auto archive = reader::PackrillArchive::initWithData(bytes, plugin::previewReaderConfig());
    ASSERT_TRUE(archive);
    const auto items = archive->archiveItems();
    ASSERT_TRUE(items);
    // ALPHA is the one record left whole: BETA's header fails its CRC and GAMMA is cut short. The
    // list succeeds with what can be read, and damage() reports 1 of 3.
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().fileName, "ALPHA");
    ASSERT_TRUE(archive->damage());
    EXPECT_EQ(archive->damage()->readableRecords, 1u);
    EXPECT_EQ(archive->damage()->expectedRecords, 3u);

    auto intact = reader::PackrillArchive::initWithData(
        archiveWithCrcs(threeFiles()), plugin::previewReaderConfig());
    // The list is made before damage() is asked, as in the damaged case, so the absence of damage
    // is judged after the records have been read.
    ASSERT_TRUE(intact && intact->archiveItems());
    EXPECT_FALSE(intact->damage());
}

} // namespace
} // namespace quillane::test
