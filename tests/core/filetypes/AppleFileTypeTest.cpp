// SPDX-License-Identifier: Apache-2.0
#include "core/filetypes/AppleFileType.h"

#include "core/convert/FileTypeNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using quillane::core::AppleFileType;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One index record plus the string that makeFtd writes for it. The flags default to 0, so a case
// spells them out only when they matter.
struct Entry {
    std::uint16_t fileType;
    std::uint32_t auxType;
    std::string description;
    std::uint16_t flags = 0;
};

// Writes the low 16 bits in little-endian order over two bytes that must already exist; higher
// bits are dropped. 0x1234 at offset 2 gives out[2] = 0x34 and out[3] = 0x12.
void putWord(Bytes &out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A descriptor file with the given records, each with its own string after the index.
Bytes makeFtd(const std::vector<Entry> &entries, std::uint16_t recordSize = 10,
    std::uint16_t offsetToIndex = 12)
{
    // The 0xEE filler stays in the gaps, which are the bytes between the 12-byte header and a
    // later index, and those past the first 10 of a longer record. A reader that takes a gap for
    // data then sees junk instead of harmless zeros. The writes below need an offsetToIndex of at
    // least 12 and a recordSize of at least 10.
    Bytes out(offsetToIndex + entries.size() * recordSize, 0xEE);
    putWord(out, 0, 1);
    putWord(out, 2, 0);
    putWord(out, 4, static_cast<std::uint32_t>(entries.size()));
    putWord(out, 6, 0);
    putWord(out, 8, recordSize);
    putWord(out, 10, offsetToIndex);
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const Entry &e = entries[n];
        const std::size_t at = offsetToIndex + n * recordSize;
        putWord(out, at, e.fileType);
        putWord(out, at + 2, e.auxType & 0xFFFF);
        // The aux type is stored as two words, low one first: 0x00018000 becomes 0x8000, then
        // 0x0001.
        putWord(out, at + 4, e.auxType >> 16);
        putWord(out, at + 6, e.flags);
        // The current size is where the string is about to go, so the offset must be taken before
        // the length byte is appended. With two default-sized records the first string lands at 12
        // + 2 * 10 = 32; if it is "A" it takes two bytes and the next offset is 34. Offsets are 16
        // bits wide, which limits the size of a test file.
        putWord(out, at + 8, static_cast<std::uint32_t>(out.size()));
        // A single length byte precedes the text, so a description can have at most 255 bytes.
        out.push_back(static_cast<std::uint8_t>(e.description.size()));
        out.insert(out.end(), e.description.begin(), e.description.end());
    }
    return out;
}

// A file to build, a question to ask it and the answer. An expected nullopt means no description,
// which differs from an empty one.
struct LookupCase {
    const char *name;
    std::vector<Entry> entries;
    std::uint16_t fileType;
    std::uint32_t auxType;
    std::optional<std::string> description;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LookupCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const LookupCase &c, std::ostream *os)
{
    *os << c.name;
}

class Lookup : public testing::TestWithParam<LookupCase> { };

TEST_P(Lookup, FindsTheDescription)
{
    // The fields fill 10 bytes; sizes 12 and 16 leave 2 and 6 bytes of filler after them. The
    // answers stay the same only if the reader steps by the record size in the header.
    for (const std::uint16_t recordSize : { 10, 12, 16 }) {
        const AppleFileType database(makeFtd(GetParam().entries, recordSize));
        EXPECT_EQ(database.descriptionForFileType(GetParam().fileType, GetParam().auxType),
            GetParam().description)
            << "index record size " << recordSize;
    }
}

const std::vector<Entry> textTypes { { 0x04, 0x0000, "A" }, { 0x04, 0x8000, "B" } };
// Aux type 0 comes second here on purpose: a fallback to the first record gives "X", a fallback to
// aux type 0 would give "Y".
const std::vector<Entry> binaryTypes { { 0x06, 0x2000, "X" }, { 0x06, 0x0000, "Y" } };

// The rule under test: an exact aux type wins, otherwise the first record of the file type
// answers, otherwise nothing does. In the 32-bit case 0x00018000 shares its low word with the
// requested 0x8000, so comparing 16 bits would wrongly return "C". The string with a zero byte is
// built with an explicit length of 5, since a plain literal would end at the zero before reaching
// the file.
INSTANTIATE_TEST_SUITE_P(EdgeCases, Lookup,
    testing::Values(LookupCase { "exact_aux_type", textTypes, 0x04, 0x8000, "B" },
        LookupCase { "other_aux_type_gives_the_first_record", textTypes, 0x04, 0x1234, "A" },
        LookupCase { "fallback_is_the_first_record_not_aux_zero", binaryTypes, 0x06, 0x0300, "X" },
        LookupCase { "aux_zero_when_asked_for", binaryTypes, 0x06, 0x0000, "Y" },
        LookupCase { "all_32_bits_of_the_aux_type_count",
            { { 0x04, 0x0000, "A" }, { 0x04, 0x00018000, "C" } }, 0x04, 0x8000, "A" },
        LookupCase { "earlier_duplicate_wins",
            { { 0x04, 0x0001, "first" }, { 0x04, 0x0001, "second" } }, 0x04, 1, "first" },
        LookupCase { "records_of_one_type_keep_file_order_among_others",
            { { 0x06, 0x0000, "bin" }, { 0x04, 0x0003, "t1" }, { 0x05, 0, "pda" },
                { 0x04, 0x0000, "t2" } },
            0x04, 0x9999, "t1" },
        LookupCase { "absent_file_type_between_others", { { 0x03, 0, "low" }, { 0x05, 0, "high" } },
            0x04, 0, std::nullopt },
        LookupCase { "empty_description_is_text", { { 0x04, 0, "" } }, 0x04, 0, "" },
        LookupCase { "description_ends_at_a_zero_byte", { { 0x04, 0, std::string("ab\0cd", 5) } },
            0x04, 0, "ab" },
        LookupCase { "utf8_description", { { 0x04, 0, "Caf\xC3\xA9" } }, 0x04, 0, "Caf\xC3\xA9" },
        LookupCase {
            "invalid_utf8_gives_nothing", { { 0x04, 0, "Caf\xE9" } }, 0x04, 0, std::nullopt },
        LookupCase { "sixteen_bit_file_type", { { 0x1234, 5, "wide" } }, 0x1234, 5, "wide" },
        LookupCase { "record_flags_play_no_part",
            { { 0x04, 0, "A", 0x8000 }, { 0x04, 7, "B", 0xFFFF } }, 0x04, 7, "B" }));

TEST(AppleFileType, ReadsTheHeaderAndEveryRecord)
{
    // Record size 12 and index offset 20 differ from the defaults, so the reader has to take both
    // from the header.
    Bytes data = makeFtd(
        { { 0x04, 0x8000, "B" }, { 0x04, 0x0000, "A" }, { 0xFC, 0x0801, "Applesoft" } }, 12, 20);
    putWord(data, 2, 0x1234);
    putWord(data, 6, 0xBEEF);
    const AppleFileType database(data);
    EXPECT_EQ(database.version, 1);
    EXPECT_EQ(database.flags, 0x1234);
    EXPECT_EQ(database.numEntries, 3);
    EXPECT_EQ(database.spareWord, 0xBEEF);
    EXPECT_EQ(database.indexRecordSize, 12);
    EXPECT_EQ(database.offsetToIndex, 20);
    ASSERT_EQ(database.recordMap().size(), 3u);
    // Records are ordered by file type, and those of one type keep file order. The first is
    // therefore the 0x8000 record, although 0x0000 is the smaller aux type.
    const auto &first = database.recordMap().begin()->second;
    EXPECT_EQ(first.fileType, 0x04);
    EXPECT_EQ(first.auxType, 0x8000u);
    EXPECT_EQ(first.description, "B");
    // String offsets count from the start of the file: the strings begin after the three 12-byte
    // records, at 56.
    EXPECT_EQ(first.stringOffset, 20 + 3 * 12);
}

TEST(AppleFileType, SharedStringsServeSeveralRecords)
{
    Bytes data = makeFtd({ { 0x04, 0, "shared" }, { 0x06, 0, "unused" } });
    // The second record starts at 22 and its string offset is at 30. It receives the value stored
    // at 20 and 21, which is 32.
    putWord(data, 12 + 10 + 8, data[12 + 8] | (data[12 + 9] << 8)); // second record -> first string
    const AppleFileType database(data);
    EXPECT_EQ(database.descriptionForFileType(0x06, 0), "shared");
}

// Damaged files load what lies inside them.
TEST(AppleFileType, DamagedFilesLoadWhatFits)
{
    // The index covers bytes 12 to 41; the strings start at 42, 47 and 54, and the file is 61
    // bytes long. The cuts and limits below follow from these numbers.
    const Bytes good
        = makeFtd({ { 0x04, 0, "text" }, { 0x06, 0, "binary" }, { 0xFF, 0, "system" } });

    EXPECT_TRUE(AppleFileType(Bytes {}).recordMap().empty());
    // One byte short of the 12-byte header.
    EXPECT_TRUE(AppleFileType(Bytes(good.begin(), good.begin() + 11)).recordMap().empty());

    // Cut inside the third index record: the first two have their strings beyond the cut.
    Bytes cut(good.begin(), good.begin() + 12 + 25);
    EXPECT_TRUE(AppleFileType(cut).recordMap().empty());

    // Cut inside the last string: the records whose strings fit survive.
    Bytes shortString(good.begin(), good.end() - 2);
    // With 59 bytes left, "system" lacks its last two characters. Its record is dropped, not
    // loaded with a shortened text.
    const AppleFileType partial(shortString);
    EXPECT_EQ(partial.recordMap().size(), 2u);
    EXPECT_EQ(partial.descriptionForFileType(0x06, 0), "binary");
    EXPECT_FALSE(partial.descriptionForFileType(0xFF, 0).has_value());

    // More entries claimed than the file holds.
    Bytes tooMany = good;
    putWord(tooMany, 4, 0xFFFF);
    const AppleFileType claimed(tooMany);
    // Reading past the third record runs into the strings. The 19 bytes from 42 on hold one more
    // whole 10-byte record, hence at most 4.
    EXPECT_LE(claimed.recordMap().size(), 4u);
    EXPECT_EQ(claimed.descriptionForFileType(0x06, 0), "binary");

    // A string offset past the end skips only that record.
    Bytes badOffset = good;
    putWord(badOffset, 12 + 10 + 8, 0xFFF0);
    const AppleFileType skipped(badOffset);
    EXPECT_EQ(skipped.recordMap().size(), 2u);
    EXPECT_FALSE(skipped.descriptionForFileType(0x06, 0).has_value());
    EXPECT_EQ(skipped.descriptionForFileType(0xFF, 0), "system");

    // An index that starts beyond the data, and a record size of 0 (all entries one record).
    Bytes farIndex = good;
    putWord(farIndex, 10, 0xFFFF);
    EXPECT_TRUE(AppleFileType(farIndex).recordMap().empty());
    Bytes zeroSize = good;
    putWord(zeroSize, 8, 0);
    const AppleFileType repeated(zeroSize);
    // With a step of 0 each of the three entries reads the record at 12 again; the entry count
    // ends the loop.
    EXPECT_EQ(repeated.recordMap().size(), 3u);
    EXPECT_EQ(repeated.recordMap().count(0x04), 3u);
}

TEST(AppleFileType, DumpWritesOneAlignedLinePerRecord)
{
    const AppleFileType database(makeFtd(
        { { 0xFC, 0x0801, "BASIC", 0x8000 }, { 0x04, 0, "A description longer than twenty" } }));
    std::ostringstream out;
    database.dump(out);
    // The lines come out by file type, not in file order. The numbers are hexadecimal in columns
    // ten wide; a description is padded to 20 characters but a longer one is not cut.
    EXPECT_EQ(out.str(),
        "         4         0         0  A description longer than twenty\n"
        "        fc       801      8000  BASIC               \n");
}

TEST(AppleFileType, SetRecordMapReplacesTheRecords)
{
    AppleFileType database(makeFtd({ { 0x04, 0, "A" } }));
    AppleFileType::RecordMap map;
    map.emplace(0x06, quillane::core::IndexRecord { 0x06, 0, 0, 0, "Y" });
    database.setRecordMap(map);
    EXPECT_FALSE(database.descriptionForFileType(0x04, 0).has_value());
    EXPECT_EQ(database.descriptionForFileType(0x06, 0x1234), "Y");
}

// The database the program ships.
TEST(ShippedFileTypes, AnswersForEveryFileType)
{
    const AppleFileType database = AppleFileType::fromResource();
    EXPECT_EQ(database.version, 1);
    // Equality shows that no shipped record was skipped for a bad string offset or text.
    EXPECT_EQ(database.recordMap().size(), database.numEntries);
    for (unsigned type = 0; type < 256; ++type) {
        const auto description
            = database.descriptionForFileType(static_cast<std::uint16_t>(type), 0x1234);
        ASSERT_TRUE(description.has_value()) << type;
        EXPECT_FALSE(description->empty()) << type;
        // A type with a ProDOS name gets a real description, not the neutral one of a bare number.
        char neutral[32];
        std::snprintf(neutral, sizeof neutral, "Apple II file type $%02X", type);
        // A name that starts with '$' is just the number, so the neutral text is acceptable for
        // that type.
        if (quillane::core::gFileTypeNames[type][0] != '$') {
            EXPECT_NE(*description, neutral) << type;
        }
    }
}

// The resource is compiled from resources/FType.txt: every line there must come back.
TEST(ShippedFileTypes, HoldsEveryRecordOfItsReadableTable)
{
    std::ifstream table(quillane::test::testDataDir() / ".." / ".." / "resources" / "FType.txt");
    // Stops here if the table can't be opened, since the loop would then check no line.
    ASSERT_TRUE(table.good());
    const AppleFileType database = AppleFileType::fromResource();
    std::set<std::pair<unsigned, std::uint32_t>> seen;
    std::size_t records = 0;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string type, aux, description;
        fields >> type >> aux;
        // Skipping white space first drops the gap after the aux type; the rest of the line is
        // kept, inner spaces included.
        std::getline(fields >> std::ws, description);
        ++records;
        const auto fileType = static_cast<std::uint16_t>(std::stoul(type, nullptr, 16));
        const std::uint32_t auxType
            = aux == "*" ? 0xFFFFFFFF : static_cast<std::uint32_t>(std::stoul(aux, nullptr, 16));
        // A lookup returns the earlier of two equal records, so the later text could not be
        // reached.
        EXPECT_TRUE(seen.insert({ fileType, auxType }).second)
            << "duplicate record, never found: " << line;
        EXPECT_EQ(database.descriptionForFileType(fileType, auxType), description) << line;
    }
    // The loop shows that the table's lines are answered; the count also catches extra records in
    // the resource.
    EXPECT_EQ(database.numEntries, records);
    EXPECT_EQ(database.indexRecordSize, 10);
    EXPECT_EQ(database.offsetToIndex, 12);
}

TEST(ShippedFileTypes, KnowsTheCommonAuxTypeVariants)
{
    const AppleFileType database = AppleFileType::fromResource();
    const std::tuple<std::uint16_t, std::uint32_t, const char *> cases[] = {
        { 0xFC, 0x0801, "Applesoft BASIC program (loads at $0801)" },
        { 0xFC, 0x0000, "Applesoft BASIC program" },
        { 0xFC, 0x4000, "Applesoft BASIC program" },
        { 0x06, 0x2000, "Binary file loaded at $2000 (hi-res page 1, often a picture)" },
        { 0x06, 0x1234, "Binary file" },
        { 0xE0, 0x8002, "NuFX (ShrinkIt) archive" },
        { 0xE0, 0x8000, "Binary II archive" },
        { 0x19, 0x0000, "AppleWorks data base file" },
        { 0x1A, 0x4C00, "AppleWorks word processor file" },
        { 0x1B, 0x0001, "AppleWorks spreadsheet file" },
        { 0xB3, 0xDB07, "Apple IIGS application" },
        { 0xBF, 0x0000, "GS/OS document" },
        { 0xC0, 0x0002, "Apple Preferred Format picture" },
        { 0xC0, 0x7777, "Packed super hi-res picture" },
        { 0xC1, 0x0002, "Super hi-res 3200-color screen image" },
        { 0xC1, 0x0009, "Super hi-res picture" },
        { 0x50, 0x8010, "AppleWorks GS word processor document" },
        { 0xFF, 0x2000, "ProDOS 8 system program (loads at $2000)" },
        { 0x0F, 0x0000, "Folder (ProDOS subdirectory)" },
    };
    // An empty optional is unequal to any text, so a missing description fails too. The message
    // prints both numbers in decimal: 0xFC appears as 252.
    for (const auto &[type, aux, text] : cases)
        EXPECT_EQ(database.descriptionForFileType(type, aux), text) << type << "/" << aux;
    // Type 0x00 has a description, so a lookup that kept only the low byte of 0x100 would find
    // one.
    EXPECT_FALSE(database.descriptionForFileType(0x100, 0).has_value());
}

} // namespace
