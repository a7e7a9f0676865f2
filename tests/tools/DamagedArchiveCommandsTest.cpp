// SPDX-License-Identifier: Apache-2.0
// quillane-tool test, salvage, list, tree and open on damaged copies of a small archive that
// nulib2 makes at test time: truncated, a flipped data bit, a flipped header bit, two archives
// joined, and files that are no archive at all.
#include "support/TestSupport.h"
#include "support/ToolTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Builds a five-record archive afresh for each test, damages copies of it at known places, and
// checks the exit code, messages and output that quillane-tool gives for each kind of damage.
// SetUp leaves the archive's bytes, the start of each record and the original contents in the
// fixture; the damage helpers derive altered bytes from these, and damaged() turns them into a
// file for tool() to run on. The helpers index the record offsets, so they need a SetUp that ran
// to its end. Salvaged and extracted files are compared with the original contents, and salvaged
// archives are also tested by nulib2.
class DamagedArchiveCommands : public ToolTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because dir_, used below, comes from it. A skip or a failed
        // ASSERT in SetUp returns from it, and GoogleTest then doesn't run the test body, so no
        // test sees a half-filled fixture.
        ToolTest::SetUp();
        if (!onPath("nulib2"))
            GTEST_SKIP() << "nulib2 is not installed";
        const fs::path files = dir_ / "files";
        fs::create_directories(files);
        const char *names[] = { "ONE", "TWO", "THREE", "FOUR", "FIVE" };
        // Lengths run 900, 1150, 1400, 1650 and 1900 bytes, and the step through the 22-character
        // pattern runs from 3 to 7. No two records share their content, so data written under the
        // wrong name shows up in a comparison.
        for (int i = 0; i < 5; ++i) {
            Bytes content;
            for (int n = 0; n < 900 + 250 * i; ++n)
                content.push_back(
                    static_cast<unsigned char>("0123456789 ABCDEFGHIJ\r"[(n * (i + 3)) % 22]));
            writeFile(files / names[i], content);
            originals_[names[i]] = content;
        }
        archive_ = dir_ / "five.shk";
        // Stored uncompressed (-a0), so that a flipped data bit shows only in the thread CRC.
        const auto made = run({ "sh", "-c",
            "cd '" + files.string() + "' && nulib2 -a0 '" + archive_.string()
                + "' ONE TWO THREE FOUR FIVE" });
        ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
        bytes_ = readFile(archive_);
        // The record positions come from the tool's own report on the intact archive. If that
        // report fails, the damage can't be placed, so the ASSERTs stop here instead of letting
        // later checks fail confusingly.
        const auto listed = tool({ "test", "--json", archive_.string() });
        ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
        const auto tested = nlohmann::json::parse(listed.out);
        for (const auto &record : tested["records"])
            offsets_.push_back(record["offset"].get<std::size_t>());
        // The helpers read offsets_[2] and offsets_[3] unchecked; this count is what makes those
        // indexes valid.
        ASSERT_EQ(offsets_.size(), 5u);
    }
    CommandResult tool(std::vector<std::string> args)
    {
        // Both insertions are at the front, so the later one ends up first: timeout 60
        // quillane-tool args. A command that hangs on damaged input is stopped after 60 seconds,
        // and the exit code timeout reports then, 124, matches none of the codes expected here.
        args.insert(args.begin(), binaryPath("quillane-tool").string());
        args.insert(args.begin(), { "timeout", "60" });
        return run(args);
    }
    // Takes a name relative to the test's directory and returns the full path. Callers that pass
    // the same name get the same path, so a file still needed later must have its own name.
    fs::path damaged(const Bytes &bytes, const std::string &name)
    {
        writeFile(dir_ / name, bytes);
        return dir_ / name;
    }
    // Keeps ONE and TWO whole and the first 300 bytes of THREE. That is enough for THREE's name to
    // be read but far short of its 1400 data bytes; FOUR and FIVE are gone, though the master
    // header still counts them.
    Bytes truncatedInThird() const
    {
        return Bytes(bytes_.begin(), bytes_.begin() + long(offsets_[2] + 300));
    }
    Bytes flippedInThirdData() const
    {
        Bytes b = bytes_;
        // offsets_[3] is where FOUR begins, so 200 bytes before it lies well within THREE's 1400
        // bytes of data and clear of both headers.
        b[offsets_[3] - 200] ^= 0x01; // inside THREE's data, which is stored as it is
        return b;
    }
    // Breaks the header CRC while leaving the name bytes alone, so messages can still call the
    // record THREE.
    Bytes flippedInThirdHeader() const
    {
        Bytes b = bytes_;
        b[offsets_[2] + 22] ^= 0x40; // its file type
        return b;
    }

    fs::path archive_;
    // The intact archive as nulib2 wrote it. Damage is applied to copies, so one test can derive
    // several kinds of damage from the same start.
    Bytes bytes_;
    // Byte position of each record in archive order, ONE at index 0 to FIVE at index 4.
    std::vector<std::size_t> offsets_;
    // Record name to the content archived under it. Lookups with [] add an empty entry for an
    // unknown name, so an unexpected file that has any content fails its comparison.
    std::map<std::string, Bytes> originals_;
};

// Splits at newlines and drops whatever follows the last one: "a\nb\n" gives a and b with no empty
// third entry, while "a\nb" gives just a. Empty text gives an empty vector.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

TEST_F(DamagedArchiveCommands, TestNamesEveryRecordAndExitsByWhatItFound)
{
    Bytes joined = bytes_;
    // The range comes from bytes_, not from joined itself, because a vector can't insert a range
    // of its own elements.
    joined.insert(joined.end(), bytes_.begin(), bytes_.end());
    struct Case {
        std::string label;
        Bytes bytes;
        int exitCode;
        std::vector<std::string> out;
    };
    const std::string cut = "DAMAGED THREE: cut off 300 bytes into the record";
    // Exit code 0 means intact and 1 means damaged or joined. For the truncated copy the total
    // stays 5: two intact, THREE cut, two not found. The joined case expects the second archive's
    // position with a thousands comma, 8123 as 8,123; the single insertion suits sizes of four to
    // six digits, and the 7000 bytes of uncompressed data guarantee at least four.
    const Case cases[] = {
        { "intact", bytes_, 0,
            { "OK ONE", "OK TWO", "OK THREE", "OK FOUR", "OK FIVE", "5 of 5 records intact" } },
        { "truncated", truncatedInThird(), 1,
            { "OK ONE", "OK TWO", cut,
                "2 of 5 records intact; 2 records that the master header counts were not found" } },
        { "data bit", flippedInThirdData(), 1,
            { "OK ONE", "OK TWO", "DAMAGED THREE: data CRC mismatch in its data fork", "OK FOUR",
                "OK FIVE", "4 of 5 records intact" } },
        { "joined", joined, 1,
            { "OK ONE", "OK TWO", "OK THREE", "OK FOUR", "OK FIVE", "OK ONE", "OK TWO", "OK THREE",
                "OK FOUR", "OK FIVE",
                "10 of 10 records intact; 2 archives are joined in this file (the second begins at "
                "byte "
                    + std::to_string(bytes_.size())
                          .insert(std::to_string(bytes_.size()).size() - 3, ",")
                    + ")" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = tool({ "test", damaged(c.bytes, c.label + ".shk").string() });
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        // Compares the whole output in order, so an extra, missing or reordered line fails too.
        EXPECT_EQ(lines(result.out), c.out);
    }
    // A flipped header bit: the record is named from what is left of its header.
    const auto header = tool({ "test", damaged(flippedInThirdHeader(), "header.shk").string() });
    EXPECT_EQ(header.exitCode, 1);
    const auto out = lines(header.out);
    // Five record lines and the summary. It is an ASSERT because the next checks index into the
    // lines.
    ASSERT_EQ(out.size(), 6u) << header.out;
    EXPECT_EQ(out[2], "DAMAGED THREE: its record header is damaged (header CRC mismatch)");
    EXPECT_EQ(out[3], "OK FOUR");

    const auto json
        = tool({ "test", "--json", damaged(flippedInThirdData(), "flip.shk").string() });
    EXPECT_EQ(json.exitCode, 1);
    const auto j = nlohmann::json::parse(json.out);
    // The damaged record counts as expected but not as intact. Its data is still reported
    // readable, since one wrong bit in uncompressed data stops no expansion.
    EXPECT_EQ(j["intact"], 4);
    EXPECT_EQ(j["expected"], 5);
    EXPECT_EQ(j["records"][2]["state"], "damaged");
    EXPECT_EQ(j["records"][2]["damagedDataReadable"], true);

    // A file of plain text and an empty file both give exit code 2, apart from the 1 for a damaged
    // archive, with the reason on stderr and nothing on stdout for a script to misread.
    for (const auto &notNufx : { Bytes(3000, 'x'), Bytes {} }) {
        const auto result = tool({ "test", damaged(notNufx, "text.shk").string() });
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.empty());
        EXPECT_NE(result.err.find("is not a NuFX archive"), std::string::npos) << result.err;
    }
    EXPECT_EQ(tool({ "test", (dir_ / "missing.shk").string() }).exitCode, 2);
}

TEST_F(DamagedArchiveCommands, SalvageWritesTheIntactRecordsAsANewArchive)
{
    struct Case {
        std::string label;
        Bytes bytes;
        std::vector<std::string> recovered;
        std::vector<std::string> compression; // extra arguments
        bool readableDamage = false; // THREE's damaged data can be had
    };
    // Just the data-bit case expects a hint about readable damage. The header-bit case also passes
    // a compression option, so the recovered records must survive being written with it.
    const Case cases[] = {
        { "truncated", truncatedInThird(), { "ONE", "TWO" }, {} },
        { "data bit", flippedInThirdData(), { "ONE", "TWO", "FOUR", "FIVE" }, {}, true },
        { "header bit", flippedInThirdHeader(), { "ONE", "TWO", "FOUR", "FIVE" },
            { "--compression", "6" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path in = damaged(c.bytes, c.label + ".shk");
        const fs::path out = dir_ / (c.label + "-out.shk");
        std::vector<std::string> args { "salvage", in.string(), out.string() };
        args.insert(args.end(), c.compression.begin(), c.compression.end());
        const auto result = tool(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The total is 5 even for the truncated copy, where two records are missing altogether.
        EXPECT_EQ(result.out, std::to_string(c.recovered.size()) + " of 5 records recovered\n");
        const std::string hint = "quillane-tool: " + in.string()
            + ": THREE is damaged (data CRC mismatch in its data fork) and not in " + out.string()
            + "; quillane-tool extract --include-damaged writes what of its data can be read\n";
        // Full equality: in the cases without readable damage, stderr must stay empty.
        EXPECT_EQ(result.err, c.readableDamage ? hint : "") << result.err;
        EXPECT_EQ(readFile(in), c.bytes) << "the damaged file is never written";
        const auto tested = run({ "nulib2", "-i", out.string() });
        EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
        // Every recovered record, byte for byte as it was archived.
        const fs::path extracted = dir_ / (c.label + "-x");
        fs::create_directories(extracted);
        // The single quotes keep the shell from splitting the paths, as the label "data bit" puts
        // a space in them.
        const auto x = run(
            { "sh", "-c", "cd '" + extracted.string() + "' && nulib2 -x '" + out.string() + "'" });
        EXPECT_EQ(x.exitCode, 0) << x.err;
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(extracted)) {
            names.push_back(entry.path().filename().string());
            EXPECT_EQ(readFile(entry.path()), originals_[names.back()]) << names.back();
        }
        // Directory iteration has no set order, so both lists are sorted before they are compared.
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = c.recovered;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }

    // Nothing readable: nothing written, exit 1.
    Bytes hopeless(bytes_.begin(), bytes_.begin() + 70);
    const auto none = tool(
        { "salvage", damaged(hopeless, "hopeless.shk").string(), (dir_ / "none.shk").string() });
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "0 of 5 records recovered\n");
    EXPECT_FALSE(fs::exists(dir_ / "none.shk"));
    // The damaged file itself as OUT is refused and stays as it was.
    const fs::path self = damaged(truncatedInThird(), "self.shk");
    const auto refused = tool({ "salvage", self.string(), self.string() });
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(readFile(self), truncatedInThird());
    // salvage exits with 1 for a file that is no archive, where test exits with 2.
    const auto text = tool(
        { "salvage", damaged(Bytes(500, 'q'), "q.shk").string(), (dir_ / "q-out.shk").string() });
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir_ / "q-out.shk"));
}

TEST_F(DamagedArchiveCommands, ListTreeAndOpenShowWhatCanBeReadAndNameTheDamage)
{
    const fs::path truncated = damaged(truncatedInThird(), "truncated.shk");
    const auto list = tool({ "list", "--json", truncated.string() });
    EXPECT_EQ(list.exitCode, 1);
    const auto listed = nlohmann::json::parse(list.out).at("records");
    // THREE is listed with its damage because its name survived the cut; FOUR and FIVE have
    // nothing left to list.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["fileName"], "ONE");
    EXPECT_TRUE(listed[0]["damage"].is_null());
    EXPECT_EQ(listed[2]["fileName"], "THREE");
    EXPECT_EQ(listed[2]["damage"], "cut off 300 bytes into the record");
    // rfind from position 0 can match just at the start, so this requires the summary to be the
    // first thing on stderr.
    EXPECT_EQ(list.err.rfind("quillane-tool: " + truncated.string()
                      + ": damaged: 2 of 5 records could be read\n",
                  0),
        0u)
        << list.err;
    EXPECT_NE(list.err.find("THREE: cut off 300 bytes into the record"), std::string::npos)
        << list.err;

    // A flipped data bit is seen by a test of the data (tree --test), not in the headers:
    // tree without --test lists the archive as list does.
    const fs::path flipped = damaged(flippedInThirdData(), "flipped.shk");
    const auto tree = tool({ "tree", "--test", flipped.string() });
    EXPECT_EQ(tree.exitCode, 1);
    const auto rows = lines(tree.out);
    // One leading row and five record rows; the loop skips the first.
    ASSERT_EQ(rows.size(), 6u) << tree.out;
    for (const std::string &row : std::vector<std::string>(rows.begin() + 1, rows.end())) {
        if (row.rfind("THREE\t", 0) == 0)
            EXPECT_NE(row.find("\tDAMAGED: data CRC mismatch in its data fork"), std::string::npos)
                << row;
        else
            EXPECT_EQ(row.find("DAMAGED"), std::string::npos) << row;
    }
    EXPECT_NE(tree.err.find("damaged: 4 of 5 records could be read"), std::string::npos)
        << tree.err;

    const auto treeJson = tool({ "tree", "--test", "--json", flipped.string() });
    const auto roots = nlohmann::json::parse(treeJson.out).at("children");
    // Each node with a damage key adds one, so the sum shows that the other four carry none.
    int damagedRows = 0;
    for (const auto &node : roots)
        damagedRows += node.contains("damage");
    EXPECT_EQ(damagedRows, 1);

    // The headers of the flipped archive are whole: the default tree lists every record,
    // THREE with its columns, and exits 0; its JSON has no damage.
    const auto plain = tool({ "tree", flipped.string() });
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    const auto plainRows = lines(plain.out);
    ASSERT_EQ(plainRows.size(), 6u) << plain.out;
    EXPECT_EQ(plain.out.find("DAMAGED"), std::string::npos) << plain.out;
    EXPECT_EQ(std::count_if(plainRows.begin(), plainRows.end(),
                  [](const std::string &row) { return row.rfind("THREE\t", 0) == 0; }),
        1)
        << plain.out;
    const auto plainJson = tool({ "tree", "--json", flipped.string() });
    EXPECT_EQ(plainJson.exitCode, 0) << plainJson.err;
    const auto plainRoots = nlohmann::json::parse(plainJson.out).at("children");
    EXPECT_EQ(plainRoots.size(), 5u);
    for (const auto &node : plainRoots)
        EXPECT_FALSE(node.contains("damage")) << node.dump();
    // A damaged header is seen without --test: the cut-off archive's tree names it.
    const auto cut = tool({ "tree", truncated.string() });
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.out.find("\tDAMAGED: "), std::string::npos) << cut.out;
    EXPECT_NE(cut.err.find("damaged: "), std::string::npos) << cut.err;

    // open: the mirror holds the intact records only, and says so.
    const auto opened = tool({ "open", flipped.string() });
    EXPECT_EQ(opened.exitCode, 1);
    // The mirror's path is printed first even though the exit code is 1. With no output, at()
    // throws and the test fails rather than going on with an empty path.
    const fs::path mirror = lines(opened.out).at(0);
    EXPECT_TRUE(fs::exists(mirror / "ONE"));
    EXPECT_FALSE(fs::exists(mirror / "THREE"));
    EXPECT_EQ(readFile(mirror / "FOUR"), originals_["FOUR"]);
    // recompress refuses: a damaged archive is read-only, and salvage is the way out.
    const auto recompressed = tool({ "recompress", flipped.string(), (dir_ / "r.shk").string() });
    EXPECT_EQ(recompressed.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir_ / "r.shk"));
}

TEST_F(DamagedArchiveCommands, ExtractWritesTheIntactRecordsAndDamagedDataOnlyWhenAsked)
{
    const fs::path archive = damaged(flippedInThirdData(), "flipped.shk");
    // Without --include-damaged: the intact records, the damaged one named, exit 1.
    const fs::path plain = dir_ / "plain";
    auto result = tool({ "extract", "--forks", "none", "-d", plain.string(), archive.string() });
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(
        result.err.find("THREE is damaged (data CRC mismatch in its data fork); not extracted"),
        std::string::npos)
        << result.err;
    std::vector<std::string> written;
    for (const auto &entry : fs::directory_iterator(plain))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    // In alphabetical order, with THREE left out.
    EXPECT_EQ(written, (std::vector<std::string> { "FIVE", "FOUR", "ONE", "TWO" }));
    EXPECT_EQ(readFile(plain / "FOUR"), originals_["FOUR"]);

    // With it, in every fork mode: THREE's data as it expands, under "THREE (damaged)", with
    // a warning; still exit 1, for the data is not what the archive held.
    for (const std::string forks : { "appledouble", "naps", "none" }) {
        SCOPED_TRACE(forks);
        // A directory for each fork mode, so files left by one mode can't satisfy the checks of
        // the next.
        const fs::path out = dir_ / ("with-" + forks);
        result = tool({ "extract", "--include-damaged", "--forks", forks, "-d", out.string(),
            archive.string(), "THREE", "FOUR" });
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("quillane-tool: warning: " + archive.string()
                      + ": THREE is damaged (data CRC mismatch in its data fork); its damaged data "
                        "was written as "
                        "THREE (damaged)"),
            std::string::npos)
            << result.err;
        const Bytes got = readFile(out / "THREE (damaged)");
        // Equal sizes must be settled first, as the loop indexes both buffers by the same
        // position.
        ASSERT_EQ(got.size(), originals_["THREE"].size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            differing += got[i] != originals_["THREE"][i];
        EXPECT_EQ(differing, 1u) << "the one flipped byte";
        // The damaged data must not also appear under the plain name, where it would pass for a
        // good copy.
        EXPECT_FALSE(fs::exists(out / "THREE"));
    }
    EXPECT_EQ(readFile(archive), flippedInThirdData()) << "the damaged file is never written";
}

} // namespace
} // namespace quillane::test
