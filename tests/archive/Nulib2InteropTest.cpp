// SPDX-License-Identifier: Apache-2.0
// Archives we write must satisfy Debian's nulib2, and archives nulib2 writes must read back.
#include "archive/Nulib2Listing.h"
#include "archive/PackrillArchive.h"
#include "core/convert/FileTypeNames.h"
#include "support/ArchiveFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quillane::test {
namespace {

using archive::PackrillArchive;
using core::PackrillArchiveItem;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper and the test body would run on. The do/while wrapper makes it
// one statement that takes its own semicolon.
#define REQUIRE_NULIB2()                                                                           \
    do {                                                                                           \
        if (!onPath("nulib2"))                                                                     \
            GTEST_SKIP() << "nulib2 is not installed";                                             \
    } while (0)

// A failed read is recorded without stopping the test, and a missing list becomes an empty one, so
// callers must assert the size before they index the result.
std::vector<PackrillArchiveItem> itemsOf(PackrillArchive &handle)
{
    Error error;
    EXPECT_TRUE(handle.readArchive(&error)) << error.message();
    return handle.items(&error).value_or(std::vector<PackrillArchiveItem> {});
}

// The parameter is the compression number handed to writeArchive.
class OursThroughNulib2 : public testing::TestWithParam<int> { };

TEST_P(OursThroughNulib2, PassesIntegrityTestAndListsTheSame)
{
    REQUIRE_NULIB2();
    TempDir dir;
    const auto cases = allRecordCases();
    const std::string path = (dir / "ours.shk").string();
    writeArchive(path, cases, GetParam());

    const CommandResult integrity = run({ "nulib2", "-i", path });
    EXPECT_EQ(integrity.exitCode, 0) << integrity.out << integrity.err;

    const Nulib2Listing listing = nulib2Listing(path);
    // nulib2Listing leaves names and lines empty when either of its two runs fails, but listExit
    // holds the exit code of "-v" alone. A failed "-t" therefore shows up in the size check on
    // names. The three assertions must come before the loop, which indexes both vectors by case
    // number.
    ASSERT_EQ(listing.listExit, 0);
    ASSERT_EQ(listing.names.size(), cases.size());
    ASSERT_EQ(listing.lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const RecordCase &c = cases[i];
        const Nulib2Line &line = listing.lines[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(listing.names[i], c.storedName);
        // For a disk image storageType holds 512 or 524; other values are taken as files.
        const bool disk = c.item.storageType == 512 || c.item.storageType == 524;
        // An absent resource fork and an empty one both count as 0 here. The kind mark checked
        // below is what tells them apart.
        const std::size_t rsrcSize = c.rsrc ? c.rsrc->size() : 0;
        if (disk) {
            EXPECT_EQ(line.type, "Disk");
            // The division drops a remainder: 819200 bytes give 819200 / 1024 = 800, so "800k".
            EXPECT_EQ(line.aux, std::to_string(c.data.size() / 1024) + "k");
        } else {
            std::string name = core::fileTypeName(c.item.fileType);
            // The listing parser strips trailing blanks from its three-character type column, so
            // the expected name must lose its padding too.
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            EXPECT_EQ(line.type, name);
            EXPECT_EQ(line.aux, auxText(c.item.auxType));
            // An empty resource fork is a fork all the same: the record is an extended one.
            EXPECT_EQ(line.kind, c.rsrc ? '+' : ' ');
        }
        // The length column is compared with the sum of both forks: 1000 data bytes and 200
        // resource bytes must list as "1200".
        EXPECT_EQ(line.length, std::to_string(c.data.size() + rsrcSize));
        // Comparing two truth values checks both directions: the mark must be there for a zero
        // archive date and absent for a set one.
        EXPECT_EQ(line.raw.find("[No Date]") != std::string::npos, c.item.archivedDateTime == 0)
            << line.raw;
    }
}

// Range leaves out its upper bound, so the formats run from 0 to 7.
INSTANTIATE_TEST_SUITE_P(AllFormats, OursThroughNulib2, testing::Range(0, 8));

// The label ends up in the test name, so it must be unique within the suite and made of letters,
// digits or underscores.
struct Nulib2Made {
    std::string label;
    std::string flags; // nulib2's command letters
};

class Nulib2ThroughOurs : public testing::TestWithParam<Nulib2Made> { };

TEST_P(Nulib2ThroughOurs, ReadsBackNamesAndForks)
{
    REQUIRE_NULIB2();
    TempDir dir;
    const auto text = textBytes(6000, 21);
    const auto noise = noiseBytes(2500, 22);
    writeFile(dir / "TEXT.FILE", text);
    writeFile(dir / "NOISE", noise);
    writeFile(dir / "EMPTY", {});
    const std::string path = (dir / "theirs.shk").string();
    // The directory travels as $1 (the second "sh" fills $0), so its path needs no escaping inside
    // the script. Changing into it first lets the files be given by bare name, which is the name
    // the records are expected to carry.
    const CommandResult made = run({ "sh", "-c",
        "cd \"$1\" && nulib2 " + GetParam().flags + " theirs.shk TEXT.FILE NOISE EMPTY", "sh",
        dir.path().string() });
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;

    Error error;
    auto handle = PackrillArchive::openReadOnly(path, &error);
    ASSERT_TRUE(handle) << error.message();
    const auto items = itemsOf(*handle);
    // Records are expected in the order of the command line; the size must hold before items[0] to
    // items[2] are touched.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].fileName, "TEXT.FILE");
    EXPECT_EQ(handle->contentsOfDataForkForItem(items[0]), text);
    EXPECT_LT(items[0].dataForkCompressedSize, items[0].dataForkUncompressedSize)
        << "text should compress";
    EXPECT_EQ(items[1].fileName, "NOISE");
    EXPECT_EQ(handle->contentsOfDataForkForItem(items[1]), noise);
    EXPECT_EQ(items[2].fileName, "EMPTY");
    // A data fork without bytes comes back as no value, not as an empty vector.
    EXPECT_FALSE(handle->contentsOfDataForkForItem(items[2]));
    for (const auto &item : items)
        EXPECT_FALSE(handle->contentsOfResourceForkForItem(item)) << item.fileName;
}

INSTANTIATE_TEST_SUITE_P(Formats, Nulib2ThroughOurs,
    testing::Values(Nulib2Made { "LZW2", "-a" }, Nulib2Made { "Deflate", "-az" },
        Nulib2Made { "Bzip2", "-azz" }),
    [](const testing::TestParamInfo<Nulib2Made> &info) { return info.param.label; });

TEST(Nulib2ThroughOurs, TypesAndForksFromNAPSNames)
{
    REQUIRE_NULIB2();
    TempDir dir;
    const auto data = textBytes(1500, 31);
    const auto rsrc = noiseBytes(800, 32);
    const auto basic = textBytes(300, 33);
    // The part after '#' is two hex digits of file type and four of aux type, with a final r for a
    // resource fork. "F#062000" gives type 0x06 and aux 0x2000, and "PROG#fc0801" gives 0xFC and
    // 0x0801.
    writeFile(dir / "F#062000", data);
    writeFile(dir / "F#062000r", rsrc);
    writeFile(dir / "PROG#fc0801", basic);
    const CommandResult made
        = run({ "sh", "-c", "cd \"$1\" && nulib2 -ae theirs.shk F#062000 F#062000r PROG#fc0801",
            "sh", dir.path().string() });
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;

    Error error;
    auto handle = PackrillArchive::openReadOnly((dir / "theirs.shk").string(), &error);
    ASSERT_TRUE(handle) << error.message();
    const auto items = itemsOf(*handle);
    // Three host files make two records, because the two files for F join into one with both
    // forks.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].fileName, "F");
    EXPECT_EQ(items[0].fileType, 0x06u);
    EXPECT_EQ(items[0].auxType, 0x2000u);
    // Storage type 5 marks the extended record, one that carries a resource fork.
    EXPECT_EQ(items[0].storageType, 5);
    EXPECT_EQ(handle->contentsOfDataForkForItem(items[0]), data);
    EXPECT_EQ(handle->contentsOfResourceForkForItem(items[0]), rsrc);
    EXPECT_EQ(items[1].fileName, "PROG");
    EXPECT_EQ(items[1].fileType, 0xFCu);
    EXPECT_EQ(items[1].auxType, 0x0801u);
    EXPECT_EQ(handle->contentsOfDataForkForItem(items[1]), basic);
    EXPECT_FALSE(handle->contentsOfResourceForkForItem(items[1]));
}

} // namespace
} // namespace quillane::test
