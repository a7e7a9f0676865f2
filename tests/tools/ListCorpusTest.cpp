// SPDX-License-Identifier: Apache-2.0
// quillane-tool list over the corpus of real archives, checked against Debian's nulib2.
#include "archive/Nulib2Listing.h"
#include "core/convert/FileTypeNames.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillane::test {
namespace {

// Runs the list command and checks its JSON in two ways: against nulib2's view of the same
// archive, for every test archive, and against fixed values for particular ones. In the
// comparison, records are paired with nulib2's names and lines by position, so the counts are
// asserted equal before anything is indexed. Padding at the end of our type names is cut off
// before they are compared. Tests that need nulib2 or a corpus file skip themselves when it is
// absent.
std::string trimmed(std::string text)
{
    // The emptiness test comes first because back() on an empty string is undefined. A text of
    // spaces alone ends up empty.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The made archives of every kind, then the corpus's when it is present.
TEST(ListCommand, EveryCorpusArchiveAgreesWithNulib2)
{
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    const std::string tool = binaryPath("quillane-tool").string();
    const auto archives = testArchives();
    // Without this, an empty list would let the loop pass with nothing compared.
    ASSERT_FALSE(archives.empty());
    for (const auto &path : archives) {
        SCOPED_TRACE(archiveLabel(path));
        // Binary II archives that are not a wrapper around one NuFX archive (nulib2 then says
        // "Files:" instead of "Recs:") are listed from their own headers, as nulib2 does.
        const CommandResult listed = run({ tool, "list", "--json", path.string() });
        ASSERT_EQ(listed.exitCode, 0) << listed.err;
        const auto records = nlohmann::json::parse(listed.out).at("records");
        const Nulib2Listing theirs = nulib2Listing(path.string());
        ASSERT_EQ(theirs.listExit, 0);
        // Names and lines are separate lists, and the loop indexes both with the record's number,
        // so each must have the same length. These are fatal because a shorter list would be read
        // past its end.
        ASSERT_EQ(records.size(), theirs.names.size());
        ASSERT_EQ(records.size(), theirs.lines.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto &r = records[i];
            const Nulib2Line &line = theirs.lines[i];
            SCOPED_TRACE(theirs.names[i]);
            EXPECT_EQ(r["fileName"].get<std::string>(), theirs.names[i]);
            const auto storageType = r["storageType"].get<unsigned>();
            const auto data = r["dataForkUncompressedSize"].get<std::uint64_t>();
            const auto rsrc = r["resourceForkUncompressedSize"].get<std::uint64_t>();
            // For a disk, nulib2 shows the size in the columns a file uses for aux type and
            // length. An image of 143360 bytes gives "140k" and "143360".
            if (r["isDisk"].get<bool>()) {
                EXPECT_EQ(line.type, "Disk");
                const auto disk = r["diskUncompressedSize"].get<std::uint64_t>();
                EXPECT_EQ(line.aux, std::to_string(disk / 1024) + "k");
                EXPECT_EQ(line.length, std::to_string(disk));
                // The fork rules below are for files only.
                continue;
            }
            EXPECT_EQ(line.type, trimmed(core::fileTypeName(r["fileType"].get<std::uint32_t>())));
            EXPECT_EQ(line.aux, auxText(r["auxType"].get<std::uint32_t>()));
            // nulib2 marks a forked file (storage type 5 or a resource fork) with "+" and a
            // record without data threads with "-".
            if (line.kind == '+')
                EXPECT_TRUE(storageType == 5 || rsrc > 0) << "storage type " << storageType;
            else
                EXPECT_TRUE(storageType != 5 && rsrc == 0) << "storage type " << storageType;
            // Such a record has also passed the branch above, so it has no resource fork and a
            // storage type other than 5. What this adds is that its data fork is empty too.
            if (line.kind == '-') {
                EXPECT_EQ(data + rsrc, 0u);
            }
            // nulib2 gives one length for both forks: 244 bytes of data and 64 of resource would
            // show as 308.
            EXPECT_EQ(line.length, std::to_string(data + rsrc));
        }
    }
}

TEST(ListCommand, JsonCarriesEveryFieldOfTheItem)
{
    QUILLANE_REQUIRE_CORPUS();
    // The corpus folder is dereferenced unchecked here, so the requirement above has to stay
    // first.
    const auto path = *corpusDir() / "shrinkitreader-asimov" / "TIMECP2.1.SHK";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "TIMECP2.1.SHK is not in the corpus";
    const CommandResult listed
        = run({ binaryPath("quillane-tool").string(), "list", "--json", path.string() });
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const auto records = nlohmann::json::parse(listed.out).at("records");
    ASSERT_EQ(records.size(), 2u);
    const auto &cda = records[0];
    // Tests presence only: a key whose value is null passes, as a comment may be.
    for (const char *key :
        { "fileName", "separator", "fileType", "auxType", "access", "fileSysID", "fileSysInfo",
            "storageType", "creationDateTime", "modificationDateTime", "archivedDateTime", "isDisk",
            "totalThreads", "dataForkUncompressedSize", "dataForkCompressedSize",
            "resourceForkUncompressedSize", "resourceForkCompressedSize", "diskUncompressedSize",
            "diskCompressedSize", "optionListSize", "optionListData", "recordIndex", "comment" })
        EXPECT_TRUE(cda.contains(key)) << key;
    // A resource-fork-only CDA with a 32-byte option list (MANIFEST).
    EXPECT_EQ(cda["fileName"], "Time");
    EXPECT_EQ(cda["separator"], ":");
    EXPECT_EQ(cda["fileType"], 0xC7);
    EXPECT_EQ(cda["storageType"], 5);
    EXPECT_EQ(cda["optionListSize"], 32);
    // Two characters for each byte, so 32 bytes make 64.
    EXPECT_EQ(cda["optionListData"].get<std::string>().size(), 64u);
    EXPECT_EQ(cda["dataForkUncompressedSize"], 0);
    EXPECT_GT(cda["resourceForkUncompressedSize"].get<int>(), 0);
    // An empty comment is an empty string, while a record without one has null. Readers of the
    // JSON can tell the two apart.
    EXPECT_EQ(cda["comment"], "");
    EXPECT_TRUE(records[1]["comment"].is_null());
}

// The same from archives made here: an option list and both forks from our writer, and the
// one-line comments nulib2 -c stores.
TEST(ListCommand, JsonOfMadeArchives)
{
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    const std::string tool = binaryPath("quillane-tool").string();
    const CommandResult ours
        = run({ tool, "list", "--json", madeArchive("ours/format-3.shk").string() });
    ASSERT_EQ(ours.exitCode, 0) << ours.err;
    // The checks sit inside a search by name, so a listing without that record would pass
    // unnoticed if this flag were not tested after the loop.
    bool sawOptions = false;
    // Held in a variable because the loop takes a reference into it. Parsing within the loop
    // header could destroy the document before the first record is read.
    const auto listing = nlohmann::json::parse(ours.out);
    for (const auto &r : listing.at("records")) {
        if (r["fileName"] != "OPTIONS.44")
            continue;
        sawOptions = true;
        EXPECT_EQ(r["fileType"], 0x50);
        EXPECT_EQ(r["auxType"], 0x5445);
        // This record has both forks and storage type 5, the same pairing that the comparison with
        // nulib2 expects of a "+" line.
        EXPECT_EQ(r["storageType"], 5);
        EXPECT_EQ(r["optionListSize"], 44);
        EXPECT_EQ(r["optionListData"].get<std::string>().size(), 88u);
        EXPECT_EQ(r["dataForkUncompressedSize"], 244);
        EXPECT_EQ(r["resourceForkUncompressedSize"], 64);
        EXPECT_TRUE(r["comment"].is_null());
    }
    EXPECT_TRUE(sawOptions);

    const CommandResult commented
        = run({ tool, "list", "--json", madeArchive("nulib2/comments.shk").string() });
    ASSERT_EQ(commented.exitCode, 0) << commented.err;
    const auto records = nlohmann::json::parse(commented.out).at("records");
    // Fatal, since both records are indexed below.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["fileName"], "READ.ME");
    EXPECT_EQ(records[0]["comment"], "A comment on the text");
    EXPECT_EQ(records[1]["comment"], "And one on the bytes");
}

TEST(ListCommand, NonEmptyCommentsAreListed)
{
    QUILLANE_REQUIRE_CORPUS();
    const auto path = *corpusDir() / "shrinkitreader-asimov" / "fvstuff.shk";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "fvstuff.shk is not in the corpus";
    const CommandResult listed
        = run({ binaryPath("quillane-tool").string(), "list", "--json", path.string() });
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // Counts the comments with text, so the check on line ends cannot pass merely because none
    // were found.
    std::size_t withText = 0;
    const auto listing = nlohmann::json::parse(listed.out);
    for (const auto &r : listing.at("records")) {
        // is_string has to come first: get<std::string>() throws on the null of a record without a
        // comment.
        if (r["comment"].is_string() && !r["comment"].get<std::string>().empty()) {
            ++withText;
            EXPECT_EQ(r["comment"].get<std::string>().find('\r'), std::string::npos)
                << "CR become newlines";
        }
    }
    EXPECT_GT(withText, 0u);
}

} // namespace
} // namespace quillane::test
