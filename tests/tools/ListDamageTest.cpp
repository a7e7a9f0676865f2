// SPDX-License-Identifier: Apache-2.0
// Damaged archives: quillane-tool list answers with one clear line, never a crash or a hang.
#include "archive/PackrillArchive.h"
#include "support/ArchiveFixtures.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace quillane::test {
namespace {

// Runs the built quillane-tool as a child process on broken input and checks its exit code, stderr
// and stdout together. damagedCopies makes labelled variants of a good archive in memory; the
// first test writes each one over the same temporary file and lists it, so the label is what tells
// a failing variant apart. The second test passes paths that hold no archive, and the third builds
// a long archive, damages its last record header and counts names in the listing. Source archives
// are only read, since every write goes into the test's own TempDir.
struct Damage {
    std::string label;
    std::vector<unsigned char> bytes;
};

// Truncations and byte flips at the places that hold structure: master header, first record
// header, its threads, the middle and the end.
std::vector<Damage> damagedCopies(const std::vector<unsigned char> &original)
{
    std::vector<Damage> copies;
    const std::size_t size = original.size();
    // Fixed offsets are mixed with ones taken from the size, so short archives get some cuts too.
    // For 60 bytes the cuts are 0, 20, 47, 20, 30 and 59, while 90 is dropped; a repeated cut only
    // repeats a check.
    for (const std::size_t keep : { std::size_t(0), std::size_t(20), std::size_t(47),
             std::size_t(90), size / 3, size / 2, size - 1 }) {
        // Also covers an empty original: size - 1 wraps to the largest size_t there, and no value
        // is below 0, so no copy is made.
        if (keep < size)
            copies.push_back({ "truncated to " + std::to_string(keep),
                { original.begin(), original.begin() + long(keep) } });
    }
    for (const std::size_t at :
        { std::size_t(0), std::size_t(9), std::size_t(38), std::size_t(52), std::size_t(56),
            std::size_t(60), std::size_t(70), std::size_t(100), std::size_t(140), size / 2 }) {
        if (at >= size)
            continue;
        // Starts from a fresh copy of the original, so each variant has exactly one wrong byte and
        // keeps its length.
        Damage d { "byte " + std::to_string(at) + " flipped", original };
        // XOR with 0xFF inverts all eight bits, so the byte is sure to change whatever it held:
        // 0x00 becomes 0xFF, 0x4E becomes 0xB1.
        d.bytes[at] ^= 0xFF;
        copies.push_back(std::move(d));
    }
    return copies;
}

TEST(ListCommand, DamagedCorpusCopiesGiveAClearErrorOrAListing)
{
    const std::string tool = binaryPath("quillane-tool").string();
    TempDir dir;
    // Counted over all archives, because a single copy may still list with exit 0; the check after
    // the loops fails if that was true of every copy.
    std::size_t refused = 0;
    for (const auto &path : testArchives()) {
        const auto original = readFile(path);
        for (const Damage &damage : damagedCopies(original)) {
            SCOPED_TRACE(path.filename().string() + ", " + damage.label);
            const auto copy = dir / "damaged.shk";
            writeFile(copy, damage.bytes);
            // timeout ends the tool after 60 seconds and then exits with 124 itself, which lets
            // the next check tell a hang from an ordinary failure.
            const CommandResult listed
                = run({ "timeout", "60", tool, "list", "--json", copy.string() });
            ASSERT_NE(listed.exitCode, 124) << "hung";
            ASSERT_TRUE(listed.exitCode == 0 || listed.exitCode == 1)
                << "exit " << listed.exitCode << "\n"
                << listed.err;
            if (listed.exitCode == 1) {
                ++refused;
                // rfind with start position 0 can match only at the very beginning, so a result of
                // 0 means stderr starts with this prefix.
                EXPECT_EQ(listed.err.rfind("quillane-tool: " + copy.string() + ": ", 0), 0u)
                    << listed.err;
                // Either one line and nothing listed, or a damaged archive's readable and
                // damaged records listed with the damage on stderr.
                if (listed.err.find(copy.string() + ": damaged: ") == std::string::npos) {
                    EXPECT_EQ(std::count(listed.err.begin(), listed.err.end(), '\n'), 1)
                        << listed.err;
                    EXPECT_TRUE(listed.out.empty());
                } else {
                    // accept checks the syntax without throwing, so malformed output is a test
                    // failure that shows the text.
                    EXPECT_TRUE(nlohmann::json::accept(listed.out)) << listed.out;
                }
            }
        }
    }
    EXPECT_GT(refused, 0u) << "no damaged copy was refused";
}

TEST(ListCommand, UnreadableInputIsOneLine)
{
    const std::string tool = binaryPath("quillane-tool").string();
    TempDir dir;
    writeFile(dir / "text.shk", std::vector<unsigned char>(200, 'A'));
    writeFile(dir / "empty.shk", {});
    struct Case {
        std::string path;
        std::string message;
    };
    // The first two cases expect the system's own error text; the last two ask only that the
    // message names NufxLib, whatever it says after that.
    const Case cases[] = {
        { (dir / "missing.shk").string(), "No such file or directory" },
        { dir.path().string(), "Is a directory" },
        { (dir / "text.shk").string(), "(NufxLib: " },
        { (dir / "empty.shk").string(), "(NufxLib: " },
    };
    for (const Case &c : cases) {
        const CommandResult listed = run({ tool, "list", c.path });
        EXPECT_EQ(listed.exitCode, 1) << c.path;
        EXPECT_EQ(listed.err.rfind("quillane-tool: " + c.path + ": ", 0), 0u) << listed.err;
        EXPECT_NE(listed.err.find(c.message), std::string::npos) << listed.err;
        EXPECT_EQ(std::count(listed.err.begin(), listed.err.end(), '\n'), 1) << listed.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.shk"))
        << "listing must not create an archive";
    const CommandResult usage = run({ tool, "list" });
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_NE(usage.err.find("usage"), std::string::npos);
}

// A listing longer than what list holds back before it checks the rest of the archive, of an
// archive whose last record header is damaged: the damaged listing, each record once, nothing
// written before the damage was known.
TEST(ListCommand, ALongListingOfAnArchiveDamagedAtItsEndListsEachRecordOnce)
{
    const std::string tool = binaryPath("quillane-tool").string();
    TempDir dir;
    const auto path = dir / "long.shk";
    // Must stay at 100 or below: the names are then all two digits wide, RECORD00 to RECORD89, and
    // none is the beginning of another, which the counting below relies on.
    constexpr int kRecords = 90;
    {
        Error error;
        auto handle = archive::PackrillArchive::create(path, &error);
        ASSERT_TRUE(handle) << error.description;
        const std::string comment(60 * 1024, 'c'); // 90 of them: over 5 MB of listing
        for (int i = 0; i < kRecords; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "RECORD%02d", i);
            std::uint32_t index = 0;
            const auto data = textBytes(100, unsigned(i));
            ASSERT_TRUE(handle->addItemWithForks(
                fileItem(name, ':', 0x04, 0), data, std::nullopt, &error, &index))
                << error.description;
            // Uses the index that addItemWithForks has just filled in, so the item has to be added
            // first.
            ASSERT_TRUE(handle->addComment(index, comment, 0, &error)) << error.description;
        }
        ASSERT_TRUE(handle->flush(&error)) << error.description;
    }
    const auto whole = readFile(path);
    // Lists the archive while it is still whole, so that the later exit 1 can be put down to the
    // changed bit alone.
    const CommandResult clean = run({ tool, "list", path.string() });
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    // 5 << 20 is 5,242,880 bytes; the comments alone come to 90 * 61,440 = 5,529,600.
    ASSERT_GT(clean.out.size(), std::size_t(5) << 20);

    const unsigned char recordID[] = { 0x4E, 0xF5, 0x46, 0xD8 };
    const auto last
        = std::find_end(whole.begin(), whole.end(), std::begin(recordID), std::end(recordID));
    ASSERT_NE(last, whole.end());
    auto damaged = whole;
    damaged[std::size_t(last - whole.begin()) + 20] ^= 0x01; // the access field: its CRC fails
    writeFile(path, damaged);
    for (const bool json : { false, true }) {
        SCOPED_TRACE(json ? "--json" : "text");
        std::vector<std::string> args { tool, "list" };
        if (json)
            args.push_back("--json");
        args.push_back(path.string());
        const CommandResult listed = run(args);
        EXPECT_EQ(listed.exitCode, 1) << listed.err;
        EXPECT_NE(listed.err.find(": damaged: "), std::string::npos) << listed.err;
        for (int i = 0; i < kRecords; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "RECORD%02d", i);
            // The closing quote or newline ties the match to a complete name, as in "RECORD07"
            // with its quotes for JSON.
            const std::string line
                = json ? "\"" + std::string(name) + "\"" : std::string(name) + "\n";
            std::size_t count = 0;
            for (std::size_t at = listed.out.find(line); at != std::string::npos;
                 at = listed.out.find(line, at + 1))
                ++count;
            EXPECT_EQ(count, 1u) << name;
        }
        if (json) {
            const auto records = nlohmann::json::parse(listed.out).at("records");
            // Stops here on a wrong count, since back() and front() must not be called on an empty
            // array.
            ASSERT_EQ(records.size(), std::size_t(kRecords));
            // Each record needs a "damage" key even when undamaged: records is const, so
            // operator[] cannot add a missing one.
            EXPECT_FALSE(records.back()["damage"].is_null());
            EXPECT_TRUE(records.front()["damage"].is_null());
        }
    }
}

} // namespace
} // namespace quillane::test
