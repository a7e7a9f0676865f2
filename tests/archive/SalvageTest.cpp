// SPDX-License-Identifier: Apache-2.0
// Damaged archives made at test time from one of our own: every record that is intact is found
// again and reads back byte for byte, every damaged one is named with what is wrong, and the
// intact records make a new archive that NufxLib and nulib2 read.
#include "archive/salvage/ArchiveSalvage.h"
#include "reader/NufxBuilder.h"
#include "reader/RecordScanner.h"
#include "support/ArchiveFixtures.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace quillane::test {
namespace {

using archive::PackrillArchive;
using archive::salvage::ArchiveSalvage;
using archive::salvage::SalvageRecord;
using Bytes = std::vector<std::uint8_t>;

// Five records; ONE..FIVE with distinct data, stored (format 0) or LZW/2 (format 3).
std::vector<RecordCase> fiveRecords()
{
    // The lengths come out as 600, 900, 1200, 1500 and 1800 bytes, so records that get mixed up
    // already differ in size. Tests index this list with the same numbers as the scanned records,
    // so the order must stay that of the file.
    std::vector<RecordCase> cases;
    const char *names[] = { "ONE", "TWO", "THREE", "FOUR", "FIVE" };
    for (unsigned i = 0; i < 5; ++i) {
        RecordCase c;
        c.label = names[i];
        c.item = fileItem(names[i], ':', 0x04, 0);
        // The second argument differs for each record as well, from 10 to 14.
        c.data = textBytes(600 + 300 * i, 10 + i);
        // Only TWO gets a resource fork. The tests that lose one fork and keep the other depend on
        // that.
        if (i == 1)
            c.rsrc = noiseBytes(400, 99);
        c.storedName = names[i];
        cases.push_back(std::move(c));
    }
    return cases;
}

// Writes the cases as an archive in a temporary directory, then keeps its bytes and the place of
// each record. The offsets in records hold for original, so a test changes a copy of it and passes
// that to damaged().
struct Fixture {
    TempDir dir;
    std::vector<RecordCase> cases = fiveRecords();
    Bytes original;
    std::vector<reader::ScannedRecord> records; // where each record lies in original

    explicit Fixture(int format, void (*change)(std::vector<RecordCase> &) = nullptr)
    {
        // The change has to come before writing, so that cases still describes what the archive
        // holds and can serve as the expected data.
        if (change)
            change(cases);
        const auto path = dir / "five.shk";
        writeArchive(path.string(), cases, format);
        const auto raw = readFile(path);
        original.assign(raw.begin(), raw.end());
        records = reader::scanRecords(reader::ByteView(std::span<const std::uint8_t>(original)))
                      .records;
        // A fatal assertion can't be used in a constructor, so a wrong count is recorded here and
        // construction still finishes. A test that must stop at that point asserts the count
        // itself.
        EXPECT_EQ(records.size(), 5u);
    }
    // Uses the same file name unless told otherwise, so a second call replaces the first file.
    // Loops that call it repeatedly let go of the previous salvage before they come round again.
    std::filesystem::path damaged(const Bytes &bytes, const std::string &name = "damaged.shk")
    {
        const auto path = dir / name;
        writeFile(path, { bytes.begin(), bytes.end() });
        return path;
    }
};

// Where the data fork's bytes of a record begin in the file.
std::uint64_t dataForkOffset(const reader::ScannedRecord &record)
{
    // Class 2 holds the forks: kind 0 is the data fork and kind 2 the resource fork. If there is
    // no data fork, the test is marked as failed and the record's own offset is returned, which
    // keeps the caller's index inside the file.
    for (const auto &thread : record.threads) {
        if (thread.threadClass == 2 && thread.kind == 0)
            return thread.dataOffset;
    }
    ADD_FAILURE() << "no data fork";
    return record.offset;
}

// Looks records up by name. The pointers lead into the salvage's own list, so the map must not
// outlive the salvage. Where two records share a name the later one wins, which makes this unfit
// for joined archives.
std::map<std::string, const SalvageRecord *> byName(const ArchiveSalvage &salvage)
{
    std::map<std::string, const SalvageRecord *> out;
    for (const auto &record : salvage.records())
        out[record.name] = &record;
    return out;
}

// Keeps the order of records(), so comparing the result with a list checks the order of the
// records as well as which ones are intact.
std::vector<std::string> intactNames(const ArchiveSalvage &salvage)
{
    std::vector<std::string> names;
    for (const auto &record : salvage.records()) {
        if (record.intact)
            names.push_back(record.name);
    }
    return names;
}

// Every intact item's forks equal the case it was written from.
void expectForksAsWritten(ArchiveSalvage &salvage, const std::vector<RecordCase> &cases)
{
    // With no intact items this loop checks nothing, so callers also check which records are
    // intact. A fatal assertion in here leaves only this helper, and the calling test goes on.
    for (const auto &item : salvage.intactItems()) {
        // Items are matched by stored name and not by position, because a damaged record leaves a
        // gap and shifts the ones behind it.
        const auto it = std::find_if(cases.begin(), cases.end(),
            [&](const RecordCase &c) { return c.storedName == item.fileName; });
        ASSERT_NE(it, cases.end()) << item.fileName;
        const auto data = salvage.handle()->contentsOfDataForkForItem(item);
        ASSERT_TRUE(data) << item.fileName;
        EXPECT_EQ(*data, it->data) << item.fileName;
        const auto rsrc = salvage.handle()->contentsOfResourceForkForItem(item);
        // A fork that has vanished and one that has appeared from nowhere both fail here. The
        // contents are compared only when both sides have one.
        EXPECT_EQ(rsrc.has_value(), it->rsrc.has_value()) << item.fileName;
        if (rsrc && it->rsrc) {
            EXPECT_EQ(*rsrc, *it->rsrc) << item.fileName;
        }
    }
}

TEST(Salvage, DamageOfEachKindIsNamedAndTheOtherRecordsReadIntact)
{
    // The same damage is tried on stored and on LZW/2 data, because a changed byte shows up
    // differently in each.
    for (const int format : { 0, 3 }) {
        Fixture f(format);
        ASSERT_EQ(f.records.size(), 5u);
        const auto &third = f.records[2];
        struct Case {
            std::string label;
            Bytes bytes;
            std::vector<std::string> intact;
            std::string damagedName; // empty: none expected
            std::string reason; // a part of the damaged record's reason
        };
        // Counted from the start of the record, since that is how the reason reports it. Added to
        // the record's offset, it puts the end of the file 30 bytes into THREE's data fork.
        std::vector<Case> cases;
        // Cut off inside the third record's data.
        const std::uint64_t cut = dataForkOffset(third) - third.offset + 30;
        cases.push_back(
            { "truncated", Bytes(f.original.begin(), f.original.begin() + long(third.offset + cut)),
                { "ONE", "TWO" }, "THREE",
                "cut off " + std::to_string(cut) + " bytes into the record" });
        // A flipped bit in the third record's header.
        Bytes header = f.original;
        // The header CRC is at bytes 4 and 5 of a record and covers everything from byte 6, so a
        // change at byte 20 breaks it while the fork data stays untouched.
        header[third.offset + 20] ^= 0x10;
        cases.push_back({ "header bit flip", header, { "ONE", "TWO", "FOUR", "FIVE" }, "THREE",
            "header is damaged" });
        // A flipped bit in the third record's data.
        Bytes data = f.original;
        data[dataForkOffset(third) + 20] ^= 0x04;
        // The reason is left open because it depends on the format: a stored fork still reads and
        // fails its CRC, while LZW data may fail to expand. The loop below then asks only that
        // some reason is given.
        cases.push_back({ "data bit flip", data, { "ONE", "TWO", "FOUR", "FIVE" }, "THREE", "" });
        // Zeroes over the third record's header.
        Bytes zeroed = f.original;
        // The record ID goes too, so nothing marks the start of a record here any more. The
        // stretch is therefore expected under its byte position and not as THREE.
        std::fill_n(zeroed.begin() + long(third.offset), 64, 0);
        cases.push_back({ "zeroed header", zeroed, { "ONE", "TWO", "FOUR", "FIVE" },
            "unreadable data at byte " + archive::salvage::groupedNumber(third.offset),
            "without a readable record header" });
        // Garbage between the second and third records.
        Bytes garbage = f.original;
        // THREE, FOUR and FIVE all move up by 333 bytes but stay whole. All five must be found at
        // their new places, and the archive still counts as damaged.
        garbage.insert(garbage.begin() + long(third.offset), 333, 0x5A);
        cases.push_back({ "garbage between records", garbage,
            { "ONE", "TWO", "THREE", "FOUR", "FIVE" }, "", "" });

        for (const Case &c : cases) {
            SCOPED_TRACE("format " + std::to_string(format) + ", " + c.label);
            Error error;
            auto salvage = ArchiveSalvage::open(f.damaged(c.bytes), &error);
            ASSERT_TRUE(salvage) << error.message();
            EXPECT_TRUE(salvage->isDamaged());
            EXPECT_EQ(intactNames(*salvage), c.intact);
            // This is the count the archive should have, not the number found: it stays 5 even for
            // the truncated file, where FOUR and FIVE are gone entirely.
            EXPECT_EQ(salvage->expectedCount(), 5u);
            expectForksAsWritten(*salvage, f.cases);
            if (!c.damagedName.empty()) {
                const auto named = byName(*salvage);
                ASSERT_TRUE(named.count(c.damagedName)) << c.damagedName;
                const SalvageRecord &bad = *named.at(c.damagedName);
                EXPECT_FALSE(bad.intact);
                // An empty part means the case doesn't fix the wording. A damaged record must
                // still say something.
                if (!c.reason.empty())
                    EXPECT_NE(bad.reason.find(c.reason), std::string::npos) << bad.reason;
                else
                    EXPECT_FALSE(bad.reason.empty());
            }
        }
    }
}

TEST(Salvage, AFlippedDataBitIsACrcMismatchWhoseDataCanStillBeHad)
{
    Fixture f(0); // stored data: the flip survives expansion, only the CRC tells
    const auto &third = f.records[2];
    Bytes bytes = f.original;
    // In a stored fork the bytes in the file are the data itself, so file position 50 of the fork
    // is also byte 50 of what is read back. The expected data below relies on this.
    const std::size_t at = dataForkOffset(third) + 50;
    bytes[at] ^= 0x01;
    auto salvage = ArchiveSalvage::open(f.damaged(bytes));
    ASSERT_TRUE(salvage);
    const auto named = byName(*salvage);
    ASSERT_TRUE(named.count("THREE"));
    const SalvageRecord &bad = *named.at("THREE");
    EXPECT_FALSE(bad.intact);
    EXPECT_EQ(bad.reason, "data CRC mismatch in its data fork");
    EXPECT_TRUE(bad.damagedDataReadable);
    const auto forks = salvage->damagedForks(bad);
    // Two things are tested before anything is read through them: that there is a result at all,
    // and that it holds a data fork.
    ASSERT_TRUE(forks && forks->dataFork);
    Bytes expected = f.cases[2].data;
    expected[50] ^= 0x01;
    EXPECT_EQ(*forks->dataFork, expected) << "the damaged data as it stands";
    EXPECT_TRUE(named.at("ONE")->intact);
    // The flag is for damaged records only. ONE reads perfectly well, yet it is not offered as
    // damaged data.
    EXPECT_FALSE(named.at("ONE")->damagedDataReadable);
}

TEST(Salvage, ConcatenatedArchivesGiveEveryRecordOfBoth)
{
    Fixture f(3);
    Bytes joined = f.original;
    // The second copy brings its own master header, which then lies in the middle of the file.
    joined.insert(joined.end(), f.original.begin(), f.original.end());
    auto salvage = ArchiveSalvage::open(f.damaged(joined));
    ASSERT_TRUE(salvage);
    EXPECT_EQ(salvage->intactCount(), 10u);
    // Each master header counts five records, and the two counts are added together.
    EXPECT_EQ(salvage->expectedCount(), 10u);
    EXPECT_TRUE(salvage->isDamaged()) << "NufxLib sees only the first archive";
    ASSERT_EQ(salvage->archiveProblems().size(), 1u);
    EXPECT_NE(salvage->archiveProblems()[0].find("2 archives are joined"), std::string::npos);
    // Every name now occurs twice, and both copies are compared with the same case.
    expectForksAsWritten(*salvage, f.cases);
}

TEST(Salvage, IntactRecordsMakeANewArchiveThatReadsBack)
{
    Fixture f(3);
    // The file ends 40 bytes into FOUR, before its header is complete, and FIVE is missing
    // altogether. The offsets of the earlier records still hold because only the tail was removed.
    Bytes bytes(f.original.begin(), f.original.begin() + long(f.records[3].offset + 40));
    bytes[dataForkOffset(f.records[1]) + 10] ^= 0x80; // TWO's data
    const auto damaged = f.damaged(bytes);
    auto salvage = ArchiveSalvage::open(damaged);
    ASSERT_TRUE(salvage);
    EXPECT_EQ(intactNames(*salvage), (std::vector<std::string> { "ONE", "THREE" }));
    EXPECT_EQ(salvage->expectedCount(), 5u);
    ASSERT_FALSE(salvage->archiveProblems().empty());
    // The master header counts five. ONE, TWO, THREE and the cut-off FOUR account for four of
    // them, so only FIVE is reported as not found.
    EXPECT_EQ(
        salvage->archiveProblems().back(), "1 record that the master header counts was not found");

    const auto out = f.dir / "out.shk";
    Error error;
    ASSERT_TRUE(salvage->writeIntactRecords(out, &error)) << error.message();
    // Compares the source with the bytes the test put there, after the new archive has been
    // written next to it.
    EXPECT_EQ(readFile(damaged), std::vector<unsigned char>(bytes.begin(), bytes.end()))
        << "the damaged file is never written";

    auto reread = ArchiveSalvage::open(out);
    ASSERT_TRUE(reread);
    EXPECT_FALSE(reread->isDamaged());
    EXPECT_EQ(intactNames(*reread), (std::vector<std::string> { "ONE", "THREE" }));
    // The salvage judging its own output is not enough, so the library opens the new file too and
    // must count exactly the two saved records.
    auto handle = PackrillArchive::openReadOnly(out, &error);
    ASSERT_TRUE(handle) << error.message();
    ASSERT_TRUE(handle->readArchive(&error)) << error.message();
    EXPECT_EQ(handle->recordIndexes().size(), 2u);
    // The outside check runs only where the tool is installed. Its -i option tests the archive's
    // integrity and reports through the exit code.
    if (onPath("nulib2")) {
        const auto tested = run({ "nulib2", "-i", out.string() });
        EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    }
}

TEST(Salvage, ARecordThatReadsOnlyWithTheBytesAfterItIsNotSavedAsIntact)
{
    // FOUR's stored data fork claims 9 bytes more than its record holds, and its thread CRC is
    // made to hold over its data and the first 9 bytes of FIVE's header, which follow it in the
    // file. FIVE's data fails its CRC. Read in place FOUR tests intact; alone at the end of the
    // intact records it is cut off, so it must not be saved as intact.
    Fixture f(0);
    Bytes bytes = f.original;
    const auto &four = f.records[3];
    const auto &five = f.records[4];
    constexpr std::uint32_t kPastItsEnd = 9;
    const auto fork = std::find_if(four.threads.begin(), four.threads.end(),
        [](const reader::ScannedThread &t) { return t.threadClass == 2 && t.kind == 0; });
    ASSERT_NE(fork, four.threads.end());
    // The whole construction depends on FOUR's fork ending exactly where FIVE starts. Only then
    // are the next nine bytes the start of FIVE's header.
    ASSERT_EQ(fork->dataOffset + fork->compressedEof, five.offset);
    // The thread records are 16 bytes each and close the header, so the position is counted back
    // from its end. With three threads and the fork at index 1, it begins 16 * 2 = 32 bytes before
    // the end.
    const std::size_t threadRecord = std::size_t(four.offset + four.headerLength
        - 16 * (four.threads.size() - std::size_t(fork - four.threads.begin())));
    // FOUR's data grows from 1500 to 1509 bytes by its own account, which is stored low byte first
    // as E5 05 00 00. The compressed length at offset 12 stays as it was, so the record still ends
    // where FIVE begins.
    const std::uint32_t eof = fork->eof + kPastItsEnd;
    for (int i = 0; i < 4; ++i)
        bytes[threadRecord + 8 + i] = std::uint8_t(eof >> (8 * i));
    // Covers the fork and the nine bytes after it, starting from 0xFFFF as thread CRCs do. FIVE's
    // header must not change after this, or FOUR would no longer test intact in place.
    const std::uint16_t threadCrc = reader::nufxCrc16(
        std::span<const std::uint8_t>(bytes).subspan(std::size_t(fork->dataOffset), eof), 0xFFFF);
    bytes[threadRecord + 6] = std::uint8_t(threadCrc);
    bytes[threadRecord + 7] = std::uint8_t(threadCrc >> 8);
    // Must come after the edits to the thread record, which lies inside the range this CRC covers.
    // Otherwise FOUR would be reported for a damaged header and the case meant here would never be
    // reached.
    const std::uint16_t headerCrc = reader::nufxCrc16(std::span<const std::uint8_t>(bytes).subspan(
        std::size_t(four.offset + 6), std::size_t(four.headerLength - 6)));
    bytes[four.offset + 4] = std::uint8_t(headerCrc);
    bytes[four.offset + 5] = std::uint8_t(headerCrc >> 8);
    // This flip is in FIVE's data, outside the nine header bytes that FOUR's CRC includes. It
    // keeps FIVE out of the new archive, and with it the bytes that FOUR borrows.
    bytes[dataForkOffset(five) + 20] ^= 0x04;
    const auto damaged = f.damaged(bytes);

    auto salvage = ArchiveSalvage::open(damaged);
    ASSERT_TRUE(salvage);
    EXPECT_EQ(intactNames(*salvage), (std::vector<std::string> { "ONE", "TWO", "THREE" }));
    const auto named = byName(*salvage);
    ASSERT_TRUE(named.count("FOUR"));
    EXPECT_NE(named.at("FOUR")->reason.find("it reads only with the damaged bytes after it"),
        std::string::npos)
        << named.at("FOUR")->reason;
    ASSERT_TRUE(named.count("FIVE"));
    EXPECT_NE(named.at("FIVE")->reason.find("data CRC mismatch"), std::string::npos);

    const auto out = f.dir / "out.shk";
    Error error;
    ASSERT_TRUE(salvage->writeIntactRecords(out, &error)) << error.message();
    auto reread = ArchiveSalvage::open(out);
    ASSERT_TRUE(reread);
    EXPECT_FALSE(reread->isDamaged());
    // What is judged intact in the damaged file must be judged the same once the records stand on
    // their own.
    EXPECT_EQ(intactNames(*reread), intactNames(*salvage));
    expectForksAsWritten(*reread, f.cases);
    if (onPath("nulib2")) {
        const auto tested = run({ "nulib2", "-i", out.string() });
        EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    }
}

void put16(Bytes &bytes, std::uint64_t at, std::uint16_t value)
{
    // Low byte first, as in all the header fields these tests edit: 0x1234 is stored as 34 12.
    // Both positions must already exist, since nothing is appended and the index is not checked.
    bytes[at] = std::uint8_t(value);
    bytes[at + 1] = std::uint8_t(value >> 8);
}

void put32(Bytes &bytes, std::uint64_t at, std::uint32_t value)
{
    // The low half goes first, so that the four bytes end up in little-endian order: 0x12345678
    // becomes 78 56 34 12.
    put16(bytes, at, std::uint16_t(value));
    put16(bytes, at + 2, std::uint16_t(value >> 16));
}

TEST(Salvage, ARecordThatReadsPastItsNeighboursIsNotSavedAsIntact)
{
    // ONE's stored data fork claims to run on to the middle of FIVE's data, its thread CRC made
    // to hold over all of that; FIVE's data fails its CRC. ONE's neighbour TWO is saved with it,
    // but without FIVE the file ends before ONE's claimed data does.
    Fixture f(0);
    Bytes bytes = f.original;
    const auto &one = f.records[0];
    const auto &five = f.records[4];
    // Byte 200 of FIVE's data is beyond the claimed end of ONE at byte 100, so the flip spoils
    // FIVE's CRC but not the one made for ONE below.
    bytes[dataForkOffset(five) + 200] ^= 0x08;
    const auto fork = std::find_if(one.threads.begin(), one.threads.end(),
        [](const reader::ScannedThread &t) { return t.threadClass == 2 && t.kind == 0; });
    ASSERT_NE(fork, one.threads.end());
    // The length from ONE's own data, across TWO, THREE and FOUR with their headers, to 100 bytes
    // into FIVE's data.
    const std::uint32_t eof = std::uint32_t(dataForkOffset(five) + 100 - fork->dataOffset);
    const std::uint64_t threadRecord = one.offset + one.headerLength
        - 16 * (one.threads.size() - std::size_t(fork - one.threads.begin()));
    // In a thread record the CRC is at offset 6 and the uncompressed length at offset 8. Both are
    // changed before the header CRC is made, because that CRC covers them.
    put32(bytes, threadRecord + 8, eof);
    put16(bytes, threadRecord + 6,
        reader::nufxCrc16(
            std::span<const std::uint8_t>(bytes).subspan(std::size_t(fork->dataOffset), eof),
            0xFFFF));
    put16(bytes, one.offset + 4,
        reader::nufxCrc16(std::span<const std::uint8_t>(bytes).subspan(
            std::size_t(one.offset + 6), std::size_t(one.headerLength - 6))));

    auto salvage = ArchiveSalvage::open(f.damaged(bytes));
    ASSERT_TRUE(salvage);
    // The three records that ONE claims as its data are unchanged themselves and are still saved.
    // Only ONE depends on FIVE being there.
    EXPECT_EQ(intactNames(*salvage), (std::vector<std::string> { "TWO", "THREE", "FOUR" }));
    const auto named = byName(*salvage);
    ASSERT_TRUE(named.count("ONE"));
    EXPECT_NE(named.at("ONE")->reason.find("it reads only with the damaged bytes after it"),
        std::string::npos)
        << named.at("ONE")->reason;
    const auto out = f.dir / "out.shk";
    ASSERT_TRUE(salvage->writeIntactRecords(out));
    auto reread = ArchiveSalvage::open(out);
    ASSERT_TRUE(reread);
    EXPECT_FALSE(reread->isDamaged());
    EXPECT_EQ(intactNames(*reread), intactNames(*salvage));
    if (onPath("nulib2")) {
        const auto tested = run({ "nulib2", "-i", out.string() });
        EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    }
}

TEST(Salvage, LzwDataThatEndsBeforeItsLastCodesIsDamagedWhateverWasReadBefore)
{
    // Two LZW/1 records with the same data. The second one's data fork loses its last bytes
    // (its thread, record and master header say so, with their CRCs right): the codes it
    // needs are no longer in it. The library expands threads through one buffer, which still
    // holds the first record's bytes at the same places; what it then makes of the second
    // must not depend on that.
    TempDir dir;
    std::vector<RecordCase> cases;
    // Equal data gives equal codes, so whatever the first record leaves in the buffer is exactly
    // what the shortened second one lacks. With different data a mistaken read could fail by
    // chance and hide the problem.
    for (const char *name : { "FIRST", "SECOND" }) {
        RecordCase c;
        c.label = c.storedName = name;
        c.item = fileItem(name, ':', 0x04, 0);
        c.data = textBytes(3000, 7);
        cases.push_back(std::move(c));
    }
    const auto whole = dir / "whole.shk";
    constexpr int kLzw1 = 2;
    writeArchive(whole.string(), cases, kLzw1);
    const auto raw = readFile(whole);
    // One byte, a few bytes and a longer piece are removed, each time from a fresh copy of the
    // whole archive.
    for (const std::uint32_t cut : { 1u, 4u, 40u }) {
        SCOPED_TRACE(cut);
        Bytes bytes(raw.begin(), raw.end());
        const auto scan
            = reader::scanRecords(reader::ByteView(std::span<const std::uint8_t>(bytes)));
        ASSERT_EQ(scan.records.size(), 2u);
        const auto &second = scan.records[1];
        const auto fork = std::find_if(second.threads.begin(), second.threads.end(),
            [](const reader::ScannedThread &t) { return t.threadClass == 2 && t.kind == 0; });
        ASSERT_NE(fork, second.threads.end());
        // The fork has to be the last thing in the file, so that shortening the file takes bytes
        // from it and from nothing else.
        ASSERT_EQ(fork->dataOffset + fork->compressedEof, bytes.size()) << "the fork ends the file";
        // Keeps some of the fork in place, and keeps the unsigned subtraction for the new length
        // below from wrapping round.
        ASSERT_GT(fork->compressedEof, cut);
        bytes.resize(bytes.size() - cut);
        const std::uint64_t threadRecord = second.offset + second.headerLength
            - 16 * (second.threads.size() - std::size_t(fork - second.threads.begin()));
        // Offset 12 is the compressed length. The uncompressed length at offset 8 still says 3000,
        // so the fork promises more data than its remaining codes can give.
        put32(bytes, threadRecord + 12, std::uint32_t(fork->compressedEof - cut));
        put16(bytes, second.offset + 4,
            reader::nufxCrc16(std::span<const std::uint8_t>(bytes).subspan(
                std::size_t(second.offset + 6), std::size_t(second.headerLength - 6))));
        // The master header holds the size of the whole file at offset 38. Its CRC at offset 6
        // covers bytes 8 to 47, so it can only be made once the size is in place.
        put32(bytes, 38, std::uint32_t(bytes.size()));
        put16(bytes, 6, reader::nufxCrc16(std::span<const std::uint8_t>(bytes).subspan(8, 40)));
        const auto damaged = dir / ("cut" + std::to_string(cut) + ".shk");
        writeFile(damaged, { bytes.begin(), bytes.end() });

        auto salvage = ArchiveSalvage::open(damaged);
        ASSERT_TRUE(salvage);
        EXPECT_EQ(intactNames(*salvage), (std::vector<std::string> { "FIRST" }));
        const auto named = byName(*salvage);
        ASSERT_TRUE(named.count("SECOND"));
        const SalvageRecord &record = *named.at("SECOND");
        EXPECT_EQ(record.reason, "damaged data (it does not expand) in its data fork");
        // The data fork is the only fork and it does not expand, so there is nothing to offer and
        // damagedForks() gives no result.
        EXPECT_FALSE(record.damagedDataReadable);
        EXPECT_FALSE(salvage->damagedForks(record));
        expectForksAsWritten(*salvage, cases);
    }
}

TEST(Salvage, ARecordCutOffInOneForkGivesItsWholeForkAsDamagedData)
{
    for (const int format : { 0, 3 }) {
        SCOPED_TRACE(format);
        Fixture f(format);
        const auto &two = f.records[1]; // a data fork and a resource fork
        // Gathered in thread order, which is also the order of their data in the file. A cut
        // inside the last one therefore leaves the other whole.
        std::vector<const reader::ScannedThread *> forks;
        for (const auto &thread : two.threads) {
            if (thread.threadClass == 2)
                forks.push_back(&thread);
        }
        ASSERT_EQ(forks.size(), 2u);
        const auto &last = *forks.back(); // the fork the cut falls in
        const bool resourceLast = last.kind == 2;
        // Ends the file halfway through the last fork. THREE, FOUR and FIVE go with the rest,
        // which leaves ONE as the only intact record.
        Bytes bytes(f.original.begin(),
            f.original.begin() + long(last.dataOffset + last.compressedEof / 2));
        auto salvage = ArchiveSalvage::open(f.damaged(bytes));
        ASSERT_TRUE(salvage);
        EXPECT_EQ(intactNames(*salvage), (std::vector<std::string> { "ONE" }));
        const auto named = byName(*salvage);
        ASSERT_TRUE(named.count("TWO"));
        const SalvageRecord &record = *named.at("TWO");
        EXPECT_FALSE(record.intact);
        // Which fork comes last is decided when the archive is written, so the test accepts either
        // order and builds the expected text from what it found.
        const std::string missing = resourceLast
            ? "its resource fork is missing (its data fork is whole)"
            : "its data fork is missing (its resource fork is whole)";
        // Counts the bytes of TWO that are still in the file, header included.
        EXPECT_EQ(record.reason,
            "cut off " + archive::salvage::groupedNumber(bytes.size() - two.offset)
                + " bytes into the record: " + missing);
        ASSERT_TRUE(record.damagedDataReadable);
        EXPECT_TRUE(record.cutOff);
        const std::string dataFork = "data fork", resourceFork = "resource fork";
        EXPECT_EQ(
            record.wholeForks, std::vector<std::string> { resourceLast ? dataFork : resourceFork });
        EXPECT_EQ(record.missingForks,
            std::vector<std::string> { resourceLast ? resourceFork : dataFork });
        const auto got = salvage->damagedForks(record);
        ASSERT_TRUE(got);
        if (resourceLast) {
            ASSERT_TRUE(got->dataFork);
            EXPECT_EQ(*got->dataFork, f.cases[1].data);
            // The half that remains of the cut fork is not handed out as if it were the fork.
            EXPECT_FALSE(got->resourceFork);
        } else {
            ASSERT_TRUE(got->resourceFork);
            EXPECT_EQ(*got->resourceFork, *f.cases[1].rsrc);
        }
        // The intact records alone make the new archive.
        const auto out = f.dir / "out.shk";
        ASSERT_TRUE(salvage->writeIntactRecords(out));
        auto reread = ArchiveSalvage::open(out);
        ASSERT_TRUE(reread);
        EXPECT_FALSE(reread->isDamaged());
        EXPECT_EQ(intactNames(*reread), (std::vector<std::string> { "ONE" }));
        if (onPath("nulib2")) {
            EXPECT_EQ(run({ "nulib2", "-i", out.string() }).exitCode, 0);
        }
    }
}

TEST(Salvage, AForkThatDoesNotExpandLeavesTheWholeOneReadable)
{
    // TWO's LZW/2 forks (both compress): the one with the higher offset gets a first block
    // that claims to expand to more than the 4K every block holds, so it cannot be read at
    // all; the other is whole and is offered as TWO's damaged data.
    struct TextForks : Fixture {
        // Replaces TWO's noise with text, so that the resource fork gets smaller under LZW/2 and
        // is kept in that format. The lambda captures nothing, which lets it pass as the plain
        // function pointer that Fixture takes.
        TextForks()
            : Fixture(3, [](std::vector<RecordCase> &cases) { cases[1].rsrc = textBytes(900, 42); })
        {
        }
    } f;
    const auto &two = f.records[1];
    const reader::ScannedThread *dataFork = nullptr, *resourceFork = nullptr;
    for (const auto &thread : two.threads) {
        // The choice yields one of the two pointers itself, and the assignment then sets it. Kind
        // 2 is the resource fork, and the other fork is taken as the data fork.
        if (thread.threadClass == 2)
            (thread.kind == 2 ? resourceFork : dataFork) = &thread;
    }
    ASSERT_TRUE(dataFork && resourceFork);
    constexpr std::uint16_t kLzw2 = 3;
    // If either fork had been stored instead, the two bytes changed below would be plain data and
    // not a block length.
    ASSERT_EQ(dataFork->format, kLzw2);
    ASSERT_EQ(resourceFork->format, kLzw2);
    const bool resourceDamaged = resourceFork->dataOffset > dataFork->dataOffset;
    const auto &damagedFork = resourceDamaged ? *resourceFork : *dataFork;
    Bytes bytes = f.original;
    // volume, RLE escape, then the block's length after RLE (0x8000: LZW used).
    bytes[damagedFork.dataOffset + 2] = 0xFF;
    bytes[damagedFork.dataOffset + 3] = 0x9F;
    auto salvage = ArchiveSalvage::open(f.damaged(bytes));
    ASSERT_TRUE(salvage);
    EXPECT_EQ(intactNames(*salvage), (std::vector<std::string> { "ONE", "THREE", "FOUR", "FIVE" }));
    const auto named = byName(*salvage);
    ASSERT_TRUE(named.count("TWO"));
    const SalvageRecord &record = *named.at("TWO");
    const std::string lost = resourceDamaged ? "resource fork" : "data fork";
    const std::string kept = resourceDamaged ? "data fork" : "resource fork";
    EXPECT_EQ(record.reason, "damaged data (it does not expand) in its " + lost);
    EXPECT_TRUE(record.damagedDataReadable);
    // All of TWO's bytes are still in the file, so losing a fork here is not the same as being cut
    // off.
    EXPECT_FALSE(record.cutOff);
    EXPECT_EQ(record.wholeForks, std::vector<std::string> { kept });
    EXPECT_EQ(record.missingForks, std::vector<std::string> { lost });
    const auto got = salvage->damagedForks(record);
    ASSERT_TRUE(got);
    // Exactly one of the two forks may be present, and it must be the one that was not changed.
    EXPECT_EQ(got->dataFork.has_value(), resourceDamaged);
    EXPECT_EQ(got->resourceFork.has_value(), !resourceDamaged);
    if (got->dataFork) {
        EXPECT_EQ(*got->dataFork, f.cases[1].data);
    }
    if (got->resourceFork) {
        EXPECT_EQ(*got->resourceFork, *f.cases[1].rsrc);
    }
}

TEST(Salvage, FilesWithoutNufxAreRefusedAndNothingIsEverOutOfBounds)
{
    TempDir dir;
    struct Case {
        std::string label;
        Bytes bytes;
    };
    // Both IDs begin with the same three bytes, so a search has to look at the fourth to tell a
    // record from a master header.
    const Bytes recordID { 0x4E, 0xF5, 0x46, 0xD8 };
    const Bytes masterID { 0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5 };
    Bytes ids;
    for (int i = 0; i < 200; ++i)
        ids.insert(ids.end(), recordID.begin(), recordID.end());
    // The last case ends after the three bytes the IDs share, where a search must not look for a
    // fourth beyond the end of the file.
    const Case refused[] = { { "empty", {} }, { "text", Bytes(5000, 'A') },
        { "one byte", Bytes(1, 0x4E) }, { "prefix at the end", { 'x', 0x4E, 0xF5, 0x46 } } };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.label);
        writeFile(dir / "in", { c.bytes.begin(), c.bytes.end() });
        Error error;
        EXPECT_FALSE(ArchiveSalvage::open(dir / "in", &error));
        // The code matters as well as the failure: no NuFX at all has to be told apart from a file
        // that cannot be opened.
        EXPECT_EQ(error.code, archive::salvage::kNotNufxArchive);
    }
    // Record IDs with no header behind them, and a master header cut off: damage, no crash.
    const Case damaged[] = { { "record IDs only", ids }, { "master ID only", masterID },
        { "master ID and record ID at the end", [&] {
             Bytes b = masterID;
             // Zeroes fill the master header up to its full 48 bytes, and the record ID after it
             // is then the last thing in the file, with no header to read.
             b.resize(48, 0);
             b.insert(b.end(), recordID.begin(), recordID.end());
             return b;
         }() } };
    for (const Case &c : damaged) {
        SCOPED_TRACE(c.label);
        writeFile(dir / "in", { c.bytes.begin(), c.bytes.end() });
        auto salvage = ArchiveSalvage::open(dir / "in");
        ASSERT_TRUE(salvage);
        EXPECT_TRUE(salvage->isDamaged());
        EXPECT_EQ(salvage->intactCount(), 0u);
        // Nothing is intact, so writing must fail, and it must not leave an empty archive behind
        // either.
        EXPECT_FALSE(salvage->writeIntactRecords(dir / "out"));
        EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    }
}

TEST(Salvage, ARecordCutOffInItsCommentKeepsItsForks)
{
    // As GS/ShrinkIt lays a record out: filename, data, then the comment's room last.
    using namespace nufx;
    auto commented = [](const std::string &name) {
        Record r;
        r.version = 1; // no thread CRC: the stored bytes are the data
        r.attribCount = 60; // fixed fields, option list size, filename length
        r.threads = { filenameThread(name), dataThread(300), commentThread("a note", 400) };
        return r;
    };
    Bytes bytes = masterHeader(2);
    // The CRC covers the 40 bytes from offset 8 to the end of the master header and is stored in
    // front of them, at offset 6.
    const std::uint16_t masterCrc
        = reader::nufxCrc16(std::span<const std::uint8_t>(bytes).subspan(8, 40));
    bytes[6] = std::uint8_t(masterCrc);
    bytes[7] = std::uint8_t(masterCrc >> 8);
    append(bytes, recordWithCrc(commented("FIRST")));
    const std::size_t last = bytes.size();
    append(bytes, recordWithCrc(commented("LAST")));
    // The header takes 60 bytes and three thread records of 16, then come 32 bytes of filename
    // room and 300 of data. The data therefore ends 440 bytes into the record.
    const std::size_t dataEnd = last + 60 + 3 * 16 + 32 + 300;
    TempDir dir;
    // Leaves 50 of the 400 bytes of the comment's room, so both records still have all of their
    // fork data.
    writeFile(dir / "cut.shk", { bytes.begin(), bytes.begin() + long(dataEnd + 50) });
    auto salvage = ArchiveSalvage::open(dir / "cut.shk");
    ASSERT_TRUE(salvage);
    // A damaged comment does not make the record damaged. It is reported as a problem of the
    // archive, and LAST is still given out with its forks.
    EXPECT_EQ(intactNames(*salvage), (std::vector<std::string> { "FIRST", "LAST" }));
    EXPECT_TRUE(salvage->isDamaged());
    ASSERT_FALSE(salvage->archiveProblems().empty());
    EXPECT_EQ(salvage->archiveProblems()[0],
        "the comment of \u201CLAST\u201D is cut off (its forks are whole)");
    const auto items = salvage->intactItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(*salvage->handle()->contentsOfDataForkForItem(items[1]), Bytes(300, 0xAA));

    // Cut into the data itself: the record is damaged.
    writeFile(dir / "cut-data.shk", { bytes.begin(), bytes.begin() + long(dataEnd - 10) });
    auto cutData = ArchiveSalvage::open(dir / "cut-data.shk");
    ASSERT_TRUE(cutData);
    EXPECT_EQ(intactNames(*cutData), (std::vector<std::string> { "FIRST" }));
}

TEST(Salvage, CorpusArchivesThatNufxLibReadsAreIntact)
{
    int tested = 0;
    for (const auto &path : testArchives()) {
        Error error;
        auto handle = PackrillArchive::openReadOnly(path, &error);
        // An archive the library itself cannot read says nothing about the salvage, so it is left
        // out here, and likewise below if its items or forks fail.
        if (!handle || !handle->readArchive(&error))
            continue;
        const auto items = handle->items(&error);
        if (!items)
            continue;
        bool forksRead = true;
        for (const auto &item : *items) {
            // A fork of size zero is not required to give any contents, so only forks with a size
            // have to be readable.
            const bool hasData
                = item.isDisk ? item.diskUncompressedSize : item.dataForkUncompressedSize;
            forksRead = forksRead && (!hasData || handle->contentsOfDataForkForItem(item))
                && (!item.resourceForkUncompressedSize
                    || handle->contentsOfResourceForkForItem(item));
        }
        if (!forksRead)
            continue;
        SCOPED_TRACE(path.filename().string());
        auto salvage = ArchiveSalvage::open(path, &error);
        ASSERT_TRUE(salvage) << error.message();
        EXPECT_EQ(salvage->intactCount(), items->size());
        for (const auto &record : salvage->records())
            EXPECT_TRUE(record.intact) << record.name << ": " << record.reason;
        ++tested;
    }
    // Without this the test would also pass if every archive had been skipped or none had been
    // found.
    EXPECT_GT(tested, 0);
}

} // namespace
} // namespace quillane::test
