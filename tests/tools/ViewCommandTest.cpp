// SPDX-License-Identifier: Apache-2.0
// quillane-tool view and describe, run as a user runs them: on files extracted from the corpus
// archives with Debian's nulib2, compared with golden listings in tests/data/viewers.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace quillane::test;

namespace {

std::string tool()
{
    return binaryPath("quillane-tool").string();
}

// Extracts one record with "nulib2 -x -e", which names the file NAME#ttaaaa; returns its path.
fs::path extract(const TempDir &dir, const std::string &archive, const std::string &record)
{
    // The "sh" after the script fills $0, so the folder, archive and record arrive as $1 to $3 and
    // need no quoting of their own. The cd happens in the child shell, which leaves the test's own
    // working directory alone. corpusDir() is dereferenced unchecked: a caller must have passed
    // QUILLANE_REQUIRE_CORPUS first.
    const CommandResult r = run({ "sh", "-c", "cd \"$1\" && exec nulib2 -x -e \"$2\" \"$3\"", "sh",
        dir.path().string(), (*corpusDir() / archive).string(), record });
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a path.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const auto &entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // The "#" is part of the prefix so that a record "UTIL.2" cannot match a file
        // "UTIL.20#...". Only the last component of the record's name is compared, and the search
        // goes into subfolders, so a record with a path is found too.
        if (entry.is_regular_file() && name.starts_with(fs::path(record).filename().string() + "#"))
            return entry.path();
    }
    // The empty path tells the caller to stop; the failure itself is already recorded here.
    ADD_FAILURE() << record << " not extracted from " << archive;
    return {};
}

std::string golden(const std::string &name)
{
    // Read as bytes and compared unchanged, so a difference in line ends or trailing spaces fails
    // the test.
    const auto bytes = readFile(testDataDir() / "viewers" / name);
    return { bytes.begin(), bytes.end() };
}

// One run of view: archive is relative to the corpus folder, golden is a file name in the viewers
// folder.
struct GoldenCase {
    const char *archive;
    const char *record;
    std::vector<std::string> options; // --type, --aux, --hex as a user gives them
    const char *golden;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GoldenCase. Without it a case would be printed as raw bytes.
void PrintTo(const GoldenCase &c, std::ostream *os)
{
    *os << c.golden;
}

class ViewGolden : public testing::TestWithParam<GoldenCase> { };

TEST_P(ViewGolden, PrintsExactlyTheListing)
{
    QUILLANE_REQUIRE_CORPUS();
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    // A new folder for each case, so that extract can find only what this case unpacked.
    const TempDir dir;
    const fs::path file = extract(dir, GetParam().archive, GetParam().record);
    ASSERT_FALSE(file.empty());
    std::vector<std::string> argv { tool(), "view" };
    argv.insert(argv.end(), GetParam().options.begin(), GetParam().options.end());
    argv.push_back(file.string());
    const CommandResult r = run(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, golden(GetParam().golden));
}

// The cases also vary how the numbers are written: fc and FC, 0801 and $0801, and no --aux at all.
INSTANTIATE_TEST_SUITE_P(Corpus, ViewGolden,
    testing::Values(GoldenCase { "applecommander-shrinkit/PRODOS.MSTR-LZW1.SHK", "COPY.ME",
                        { "--type", "fc", "--aux", "0801" }, "COPY.ME.bas.txt" },
        GoldenCase { "shrinkitreader-asimov/BFCT.SHK", "FANCY.DEMO",
            { "--type", "FC", "--aux", "$0801" }, "FANCY.DEMO.bas.txt" },
        GoldenCase { "shrinkitreader-asimov/ACOS.QUICKLOAD.SHK", "ACOS.QUICKLOAD",
            { "--type", "fc" }, "ACOS.QUICKLOAD.bas.txt" },
        GoldenCase { "applecommander-shrinkit/PRODOS.MSTR-LZW1.SHK", "SETTINGS",
            { "--type", "06", "--aux", "0300" }, "SETTINGS.bin.txt" },
        GoldenCase { "applecommander-shrinkit/PRODOS.MSTR-LZW2.SHK", "SETTINGS",
            { "--hex", "--type", "06", "--aux", "0300" }, "SETTINGS.bin.hex.txt" },
        // A system file is listed from $2000, whatever its auxiliary type says.
        GoldenCase { "applecommander-shrinkit/PRODOS.MSTR-LZW1.SHK", "SYSUTIL.SYSTEM",
            { "--type", "ff", "--aux", "b800" }, "SYSUTIL.SYSTEM.sys.txt" },
        GoldenCase { "applecommander-shrinkit/PRODOS.MSTR-LZW1.SHK", "SYSUTIL.SYSTEM",
            { "--type", "ff", "--hex" }, "SYSUTIL.SYSTEM.sys.hex.txt" },
        GoldenCase { "applecommander-shrinkit/PRODOS.MSTR-LZW2.SHK", "UTIL.2",
            { "--type", "06", "--aux", "B400" }, "UTIL.2.bin.txt" }));

// The listings of programs made here, so that a fresh clone without the corpus checks them too:
// an Applesoft program saved at $0801 (10 PRINT "HI":GOTO 10, 20 END) and a machine-code
// routine (LDA #$C1, JSR $FDED, RTS) as BIN at $0300, as SYS (listed from $2000) and in hex.
TEST(ViewCommand, ListsProgramsMadeHere)
{
    const TempDir dir;
    writeFile(dir / "PROG",
        { 0x0F, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22, 0x3A, 0xAB, 0x31, 0x30, 0x00, 0x15,
            0x08, 0x14, 0x00, 0x80, 0x00, 0x00, 0x00 });
    writeFile(dir / "CODE", { 0xA9, 0xC1, 0x20, 0xED, 0xFD, 0x60 });
    // The addresses in the listings follow from the start and the instruction lengths: from $0300,
    // two bytes lead to $0302 and three more to $0305. The SYS case passes --aux 0300 as well, yet
    // starts at $2000.
    const struct {
        std::vector<std::string> options;
        const char *file;
        std::string listing;
    } cases[] = {
        { { "--type", "fc", "--aux", "0801" }, "PROG", " 10  PRINT \"HI\": GOTO 10\n 20  END \n" },
        { { "--type", "06", "--aux", "0300" }, "CODE",
            "$0300:   A9 C1       LDA   #$C1\n$0302:   20 ED FD    JSR   $FDED\n"
            "$0305:   60          RTS\n" },
        { { "--type", "ff", "--aux", "0300" }, "CODE",
            "$2000:   A9 C1       LDA   #$C1\n$2002:   20 ED FD    JSR   $FDED\n"
            "$2005:   60          RTS\n" },
        { { "--hex", "--type", "06", "--aux", "0300" }, "CODE", "0300:A9 C1 20 ED FD 60 \n" },
    };
    for (const auto &c : cases) {
        std::vector<std::string> argv { tool(), "view" };
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back((dir / c.file).string());
        // argv[3] is the second option, such as "fc", or "--type" in the hex case. A case without
        // options would leave argv with three elements and nothing at this index.
        SCOPED_TRACE(argv[3] + " " + c.file);
        const CommandResult r = run(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.listing);
    }
}

TEST(ViewCommand, TextFilesShowTheirBytesWithBit7Cleared)
{
    const TempDir dir;
    // With bit 7 cleared, C8 C9 8D become 48 49 0D: "HI" and a carriage return, which is printed
    // as it is, not turned into a line feed.
    writeFile(dir / "T", { 0xC8, 0xC9, 0x8D });
    const CommandResult r = run({ tool(), "view", "--type", "04", (dir / "T").string() });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "HI\r");
}

TEST(ViewCommand, RefusesWhatHasNoPreview)
{
    const TempDir dir;
    // The file exists and is not empty, so a refusal of it comes from the options and not from a
    // failed read.
    writeFile(dir / "F", { 0x60 });
    const std::string file = (dir / "F").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Status 2 means the request was understood but this type has no such view; status 1 means a
    // bad or missing argument or a file that is not there. The numbers are hexadecimal: 100 is
    // 256, one more than a type's single byte holds.
    const Case cases[] = {
        { { "view", "--type", "e0", "--aux", "8002", file }, 2 }, // archive: no preview
        { { "view", "--type", "1a", file }, 2 },
        { { "view", "--hex", "--type", "04", file }, 2 }, // text has no hex tab
        { { "view", "--type", "06", (dir / "absent").string() }, 1 },
        { { "view", "--type", "zz", file }, 1 },
        { { "view", file }, 1 },
        { { "view", "--type", "06" }, 1 },
        { { "view", "--type", "100", file }, 1 }, // out of range
        { { "view", "--type", "06", "--aux", "123456", file }, 1 },
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv { tool() };
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const CommandResult r = run(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << " " << c.args[2];
        // Nothing may reach stdout on a refusal, so a script that redirects the listing gets no
        // error text in it.
        EXPECT_EQ(r.out, "");
        // One line on stderr.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(DescribeCommand, PrintsTheDescriptionOrSaysThereIsNone)
{
    // The first two rows differ in the auxiliary type: the load address is named for 0801 and left
    // out for 1234. They also show that the case of the digits does not matter, and the last row
    // that a leading $ is accepted.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        { "fc", "0801", "Applesoft BASIC program (loads at $0801)\n" },
        { "FC", "1234", "Applesoft BASIC program\n" },
        { "e0", "8002", "NuFX (ShrinkIt) archive\n" },
        { "$06", "$2000", "Binary file loaded at $2000 (hi-res page 1, often a picture)\n" },
    };
    for (const auto &[type, aux, text] : cases) {
        const CommandResult r = run({ tool(), "describe", type, aux });
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, text) << type << " " << aux;
    }
    // A missing auxiliary type and one that is not hexadecimal both give status 1.
    EXPECT_EQ(run({ tool(), "describe", "fc" }).exitCode, 1);
    EXPECT_EQ(run({ tool(), "describe", "fc", "xyz" }).exitCode, 1);
    // ProDOS types are one byte and auxiliary types two: larger values are refused.
    for (const auto &[type, aux] : { std::pair { "100", "0" }, std::pair { "fc", "10000" } }) {
        // 100 and 10000 are each one past the largest value, FF and FFFF, and each is paired with
        // a value in range, so just one argument can be the cause.
        const CommandResult r = run({ tool(), "describe", type, aux });
        EXPECT_EQ(r.exitCode, 1) << type << " " << aux;
        // Status 1 is also what the two calls above give, so the message is checked as well;
        // rewording it without "from" fails here.
        EXPECT_NE(r.err.find("from"), std::string::npos) << r.err;
    }
}

} // namespace
