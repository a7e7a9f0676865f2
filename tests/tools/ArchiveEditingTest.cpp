// SPDX-License-Identifier: Apache-2.0
// quillane-tool extract, print, add, delete, rename and set as scripts use them, with the
// results checked by NuLib2: what it lists, tests and extracts.
#include "archive/Nulib2Listing.h"
#include "support/NulibTree.h"
#include "support/TestSupport.h"
#include "support/ToolTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

// Runs the built tool as a separate process on archives in a temporary folder, then checks its
// exit status, its output and the archive it leaves, mostly by asking nulib2. The fixture makes a
// three-record archive, turns nulib2's listing into a map keyed by record name and checks the form
// of a failure. Within a test the commands work on the file that the earlier ones left, so an
// edit's exit code is asserted before its result is read. Without nulib2 on PATH the tests are
// skipped.
std::vector<unsigned char> bytes(const std::string &text)
{
    return { text.begin(), text.end() };
}

// The inherited dir_ holds both the test's own files and, as TMPDIR, the tool's work area, so one
// folder shows what a command left behind.
class ArchiveEditing : public ToolTest {
protected:
    // The skip macro returns from this function, so TMPDIR stays as it was when nulib2 is absent.
    // TearDown still runs then, and resetting the empty optional does nothing.
    void SetUp() override
    {
        QUILLANE_REQUIRE_NULIB2();
        ToolTest::SetUp();
    }
    // DOCS/ONE, DOCS/TWO and TOP, made by nulib2 (separator ':').
    fs::path sampleArchive(const std::string &name = "sample.shk")
    {
        // The source folder takes the archive's name, so two samples made in one test do not share
        // their input files.
        const fs::path archive = dir_ / name;
        const auto made = nulib2Archive(dir_ / ("files-" + name), archive,
            { { "DOCS/ONE", bytes("first file\n") },
                { "DOCS/TWO", std::vector<unsigned char>(3000, 'b') },
                { "TOP", bytes("top of the archive") } });
        // An ASSERT would not compile here, since it returns nothing from a function that must
        // return a path.
        EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
        return archive;
    }
    // Keys are the names exactly as nulib2 gives them, separator included: DOCS:ONE for a record
    // of the sample, but DOCS/NEW/NOTE for one the tool added. Records of equal name share one key
    // and the last one wins.
    static std::map<std::string, Nulib2Line> listedByName(const fs::path &archive)
    {
        const Nulib2Listing listing = nulib2Listing(archive.string());
        EXPECT_EQ(listing.listExit, 0);
        std::map<std::string, Nulib2Line> byName;
        // Names and lines belong together by index; stopping at the shorter list keeps a listing
        // that was only partly understood from being read past its end.
        for (std::size_t i = 0; i < listing.names.size() && i < listing.lines.size(); ++i)
            byName[listing.names[i]] = listing.lines[i];
        return byName;
    }
    // A refused command must end with status 1, print nothing on standard output and write exactly
    // one line to standard error, beginning with the tool's name. Searching backwards from
    // position 0 is a test for a prefix: the result is 0 only when the text starts with it. The
    // words need only occur somewhere in the line.
    static void expectFailure(const CommandResult &result, const std::string &words)
    {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.rfind("quillane-tool: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(words), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // The tool's work area is the Quillane folder under TMPDIR, here dir_. A command may remove it
    // or leave it empty, and both count as tidy. The existence test must come first, because
    // is_empty throws for a path that is not there.
    bool noMirrorLeft() const
    {
        return !fs::exists(dir_ / "Quillane") || fs::is_empty(dir_ / "Quillane");
    }
};

// Each step edits the archive that the one before it left, so the expected names and types add up
// over the test and the steps cannot be reordered.
TEST_F(ArchiveEditing, SetRenameAndDeleteAsNulib2SeesThem)
{
    const fs::path archive = sampleArchive();
    // Options are accepted on either side of the paths: here they follow them, in the next call
    // they come first and "--" ends them. Hex values work bare (2000) as well as with 0x.
    auto result = tool(
        { "set", archive.string(), "TOP", "--type", "06", "--aux", "2000", "--access", "rw" });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // A SYS file's aux type has no type code of its own; it must survive all the same.
    result = tool({ "set", "--type", "ff", "--aux", "0x2000", "--", archive.string(), "DOCS/ONE" });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto listed = listedByName(archive);
    // Looking up a missing name with [] would quietly add an empty line to the map, so the number
    // of records is settled before the lookups.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed["TOP"].type, "BIN");
    EXPECT_EQ(listed["TOP"].aux, "$2000");
    EXPECT_EQ(listed["DOCS:ONE"].type, "SYS");
    EXPECT_EQ(listed["DOCS:ONE"].aux, "$2000");
    EXPECT_EQ(listed["DOCS:TWO"].type, "NON"); // untouched
    // Access is read from the tool's own JSON listing: "rw" is read (0x01) plus write (0x02), so
    // 0x03, with the rename and destroy bits cleared.
    const auto json = nlohmann::json::parse(tool({ "list", "--json", archive.string() }).out);
    for (const auto &record : json.at("records")) {
        if (record["fileName"] == "TOP") {
            EXPECT_EQ(record["access"], 0x03);
        }
    }

    result = tool({ "rename", archive.string(), "TOP", "DOCS" }); // into the folder
    ASSERT_EQ(result.exitCode, 0) << result.err;
    result = tool({ "rename", archive.string(), "DOCS/ONE", "DOCS/UNO" }); // a new name
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The source may be written with the record's own separator, ":" instead of "/". No folder
    // MOVED exists in the archive, so the record becomes MOVED at the top level rather than
    // MOVED/TWO.
    result = tool({ "rename", archive.string(), "DOCS:TWO", "MOVED/" }); // out, renamed
    ASSERT_EQ(result.exitCode, 0) << result.err;
    listed = listedByName(archive);
    std::vector<std::string> names;
    for (const auto &[name, line] : listed)
        names.push_back(name);
    // The map iterates in key order, so the names arrive sorted and one comparison catches a
    // missing, extra or misnamed record.
    EXPECT_EQ(names, (std::vector<std::string> { "DOCS:TOP", "DOCS:UNO", "MOVED" }));
    EXPECT_EQ(listed["DOCS:UNO"].type, "SYS"); // a move keeps the attributes
    EXPECT_EQ(listed["DOCS:UNO"].aux, "$2000");
    // Only DOCS/TWO held 3000 bytes, so the length shows that MOVED is that record and not one of
    // the others.
    EXPECT_EQ(listed["MOVED"].length, "3000");

    result = tool({ "delete", archive.string(), "DOCS/UNO" });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    listed = listedByName(archive);
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_FALSE(listed.count("DOCS:UNO"));
    // nulib2 -i checks the integrity of the whole archive, which the listing alone would not show
    // after several rewrites.
    EXPECT_EQ(run({ "nulib2", "-i", archive.string() }).exitCode, 0);

    // The record's text has no newline at its end, so the exact match also shows that print adds
    // none.
    const auto print = tool({ "print", archive.string(), "DOCS/TOP" });
    EXPECT_EQ(print.exitCode, 0) << print.err;
    EXPECT_EQ(print.out, "top of the archive");
    EXPECT_TRUE(noMirrorLeft());
}

// Runs commands that must be refused and compares the archive byte for byte after each, so that
// even a harmless rewrite would be noticed.
TEST_F(ArchiveEditing, EditsThatCannotBeDoneChangeNothing)
{
    const fs::path archive = sampleArchive();
    const auto before = readFile(archive);
    // One command line and a part of the message it must give.
    struct Case {
        std::vector<std::string> args;
        std::string words;
    };
    // In the first case TOP exists and NOWHERE does not, so deleting what can be found would be
    // caught. DOCS and TOP together cover all three records, which would leave an archive with
    // none. A type of 100 is hex and exceeds the one-byte limit of ff, and "rwx" holds a letter
    // that access does not know.
    const Case cases[] = {
        { { "delete", archive.string(), "TOP", "NOWHERE" }, "no such entry: NOWHERE" },
        { { "delete", archive.string(), "DOCS", "TOP" }, "every record" },
        { { "rename", archive.string(), "TOP", "DOCS/ONE" }, "in the archive already" },
        { { "rename", archive.string(), "DOCS", "DOCS/INSIDE" }, "into itself" },
        { { "rename", archive.string(), "TOP", "NOFOLDER/TOP" }, "no such folder: NOFOLDER" },
        { { "rename", archive.string(), "TOP", ".hidden" }, "cannot be an entry's name" },
        { { "set", archive.string(), "DOCS", "--type", "04" }, "is a folder" },
        { { "set", archive.string(), "TOP", "--access", "rwx" }, "--access takes the letters" },
        { { "set", archive.string(), "TOP", "--type", "100" }, "--type must be" },
        { { "set", archive.string(), "TOP" }, "nothing to set" },
        { { "print", archive.string(), "DOCS" }, "is a folder" },
        { { "print", archive.string(), "NOWHERE" }, "no such entry" },
        { { "extract", "--forks", "resource", archive.string() },
            "--forks is appledouble, naps or none" },
        { { "add", archive.string(), (dir_ / "missing").string() }, "no such file or folder" },
    };
    for (const Case &c : cases) {
        // The command and its last argument label a failure, since several cases share the same
        // command.
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        expectFailure(tool(c.args), c.words);
        EXPECT_EQ(readFile(archive), before);
    }
    // Deleting from an archive that does not exist must not create one on the way to its error;
    // add, in other tests, does start a new archive.
    expectFailure(tool({ "delete", (dir_ / "absent.shk").string(), "X" }), "There is no such file");
    EXPECT_FALSE(fs::exists(dir_ / "absent.shk"));
    EXPECT_TRUE(noMirrorLeft());
}

// Extracts three times into the same folder: a chosen part, then everything against a file changed
// in between, then the same with --overwrite. The second step relies on the first having written
// DOCS/ONE.
TEST_F(ArchiveEditing, ExtractKeepsFoldersAndNeverReplacesWithoutBeingTold)
{
    const fs::path archive = sampleArchive();
    // A folder path chooses what is in it; the folders are kept.
    const fs::path out = dir_ / "out";
    // The target folder does not exist yet, so this also covers its creation by extract.
    auto result
        = tool({ "extract", archive.string(), "DOCS", "-d", out.string(), "--forks", "none" });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(out / "DOCS" / "ONE"), bytes("first file\n"));
    EXPECT_EQ(readFile(out / "DOCS" / "TWO").size(), 3000u);
    EXPECT_FALSE(fs::exists(out / "TOP"));
    EXPECT_FALSE(fs::exists(out / "DOCS" / "._ONE")); // data forks only

    // Different content makes a replacement visible. TOP is still absent at this point and would
    // conflict with nothing, so finding it later would mean that writing began before the
    // conflicts were known.
    writeFile(out / "DOCS" / "ONE", bytes("mine"));
    result = tool({ "extract", archive.string(), "-d", out.string() });
    expectFailure(result, "would replace DOCS/ONE");
    EXPECT_NE(result.err.find("--overwrite"), std::string::npos);
    EXPECT_EQ(readFile(out / "DOCS" / "ONE"), bytes("mine"));
    EXPECT_FALSE(fs::exists(out / "TOP")); // nothing at all was written

    result = tool({ "extract", archive.string(), "-d", out.string(), "--overwrite" });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(out / "DOCS" / "ONE"), bytes("first file\n"));
    EXPECT_EQ(readFile(out / "TOP"), bytes("top of the archive"));

    // NuLib2's names, in the current folder when no -d is given.
    const fs::path naps = dir_ / "naps";
    // The shell below changes into this folder, so it has to exist beforehand.
    fs::create_directories(naps);
    // Neither tool nor run can set a working folder, so a shell does it. The word after the script
    // becomes $0, then the folder is $1, the tool $2 and the archive $3; passing them as arguments
    // avoids quoting paths inside the script. With exec the tool replaces the shell, and its exit
    // status is the one collected.
    result = run({ "sh", "-c", "cd \"$1\" && exec \"$2\" extract --forks naps \"$3\" TOP", "sh",
        naps.string(), binaryPath("quillane-tool").string(), archive.string() });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // NuLib2's names end in "#", two hex digits of file type and four of aux type. The sample was
    // made without types, hence 000000.
    EXPECT_EQ(readFile(naps / "TOP#000000"), bytes("top of the archive"));
    EXPECT_TRUE(noMirrorLeft());
}

// Sends typed and forked records from nulib2 through extract to AppleDouble files, back through
// add into a new archive, and out again with nulib2. Types and both forks must survive the whole
// way.
TEST_F(ArchiveEditing, AppleDoubleExtractAddsBackWithTypesAndForks)
{
    // An archive with a typed file and a forked one, both written by nulib2 from NAPS names.
    const fs::path files = dir_ / "typed";
    fs::create_directories(files);
    // Type 06 with aux type 2000, which the listing further down shows as BIN and $2000.
    writeFile(files / "PROG#062000", std::vector<unsigned char>(700, 0x60));
    // SYS and S16 files have one type code each ('PSYS', 'PS16') whatever their aux type.
    writeFile(files / "LOADER#ff2000", std::vector<unsigned char>(90, 0x4C));
    writeFile(files / "TOOL#b30100", std::vector<unsigned char>(80, 0x18));
    writeFile(files / "FORKED#b3db07", bytes("data fork"));
    // The same name with a final "r" holds the resource fork of FORKED, and nulib2 joins the two
    // files into one record.
    writeFile(files / "FORKED#b3db07r", std::vector<unsigned char>(300, 0x42));
    const fs::path archive = dir_ / "typed.shk";
    // The names are given relative to the folder, so nulib2 has to run inside it. The "e" makes it
    // read the types from the names instead of storing the suffix.
    ASSERT_EQ(run({ "sh", "-c",
                      "cd \"$1\" && exec nulib2 -ae \"$2\" PROG#062000 FORKED#b3db07 FORKED#b3db07r"
                      " LOADER#ff2000 TOOL#b30100",
                      "sh", files.string(), archive.string() })
                  .exitCode,
        0);

    const fs::path out = dir_ / "extracted";
    // No --forks is given, so this takes the default, which writes the "._" companion files.
    auto result = tool({ "extract", archive.string(), "-d", out.string() });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(out / "FORKED"), bytes("data fork"));
    EXPECT_TRUE(fs::exists(out / "._FORKED")); // the resource fork and Finder info

    // The AppleDouble files, added to a new archive, are those records again.
    const fs::path again = dir_ / "again.shk";
    // Only the data files are named. The types expected below can come only from their "._"
    // companions, which add must find by itself.
    result = tool({ "add", again.string(), (out / "FORKED").string(), (out / "PROG").string(),
        (out / "LOADER").string(), (out / "TOOL").string(), "--compression", "0" });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto listed = listedByName(again);
    EXPECT_EQ(listed["PROG"].type, "BIN");
    EXPECT_EQ(listed["PROG"].aux, "$2000");
    EXPECT_EQ(listed["FORKED"].type, "S16");
    EXPECT_EQ(listed["FORKED"].aux, "$DB07");
    // nulib2 marks a record that has a resource fork with "+" after its type.
    EXPECT_EQ(listed["FORKED"].kind, '+');
    EXPECT_EQ(listed["LOADER"].type, "SYS");
    EXPECT_EQ(listed["LOADER"].aux, "$2000");
    EXPECT_EQ(listed["TOOL"].type, "S16");
    EXPECT_EQ(listed["TOOL"].aux, "$0100");
    const fs::path back = dir_ / "back";
    fs::create_directories(back);
    // nulib2 extracts into its current folder, so the shell changes into an empty one; its
    // progress text is discarded.
    run({ "sh", "-c", "cd \"$1\" && exec nulib2 -xe \"$2\" >/dev/null", "sh", back.string(),
        again.string() });
    // Reading the bytes through nulib2 shows that the contents came back as well as the
    // attributes.
    EXPECT_EQ(readFile(back / "FORKED#b3db07r"), std::vector<unsigned char>(300, 0x42));
    EXPECT_EQ(readFile(back / "PROG#062000"), std::vector<unsigned char>(700, 0x60));
    EXPECT_EQ(readFile(back / "LOADER#ff2000"), std::vector<unsigned char>(90, 0x4C));
    EXPECT_EQ(readFile(back / "TOOL#b30100"), std::vector<unsigned char>(80, 0x18));
    EXPECT_TRUE(noMirrorLeft());
}

// First adds a file and a folder below a path that is new to the archive, then adds a file whose
// name is taken, with and without --overwrite.
TEST_F(ArchiveEditing, AddTakesOptionsFoldersAndRefusesDuplicates)
{
    const fs::path archive = sampleArchive();
    const fs::path files = dir_ / "new";
    fs::create_directories(files / "SUB");
    writeFile(files / "NOTE", bytes("a note"));
    writeFile(files / "SUB" / "DEEP", bytes("deep inside"));
    writeFile(files / "SUB" / ".hidden", bytes("never an entry"));
    // The type and aux type apply to each added file, also to those inside SUB. The folder keeps
    // its own name below --into, so SUB/DEEP becomes DOCS/NEW/SUB/DEEP.
    auto result = tool({ "add", archive.string(), (files / "NOTE").string(),
        (files / "SUB").string(), "--into", "DOCS/NEW", "--type", "04", "--aux", "0100" });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto listed = listedByName(archive);
    // Added files are named with "/", as files dropped onto the window are.
    ASSERT_TRUE(listed.count("DOCS/NEW/NOTE"));
    ASSERT_TRUE(listed.count("DOCS/NEW/SUB/DEEP"));
    // Three sample records plus NOTE and DEEP make five; a sixth would be the hidden file.
    EXPECT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed["DOCS/NEW/NOTE"].type, "TXT");
    EXPECT_EQ(listed["DOCS/NEW/NOTE"].aux, "$0100");
    EXPECT_EQ(listed["DOCS/NEW/SUB/DEEP"].aux, "$0100");
    EXPECT_EQ(tool({ "print", archive.string(), "DOCS/NEW/SUB/DEEP" }).out, "deep inside");

    const auto before = readFile(archive);
    writeFile(files / "TOP", bytes("another top"));
    // Without --into a file goes to the top level under its own name, where the sample has a TOP
    // already.
    result = tool({ "add", archive.string(), (files / "TOP").string() });
    expectFailure(result, "already in the archive: TOP");
    EXPECT_EQ(readFile(archive), before);
    result = tool({ "add", "--overwrite", archive.string(), (files / "TOP").string() });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(tool({ "print", archive.string(), "TOP" }).out, "another top");
    // Replacing TOP leaves the count at five: the new file takes the old record's place.
    EXPECT_EQ(listedByName(archive).size(), 5u);
    EXPECT_EQ(run({ "nulib2", "-i", archive.string() }).exitCode, 0);
    EXPECT_TRUE(noMirrorLeft());
}

// Adds files whose names need converting, extracts them with nulib2 and compares the resulting
// names and contents with what was put in.
TEST_F(ArchiveEditing, AddStoresNamesAsTheWindowDoesAndReadsBothNapsForms)
{
    // A name Mac OS Roman cannot write is stored as a drop stores it; NuLib2's long NAPS form
    // ("#" 8 hex digits of file type, 8 of aux type) is read as its short one is.
    const fs::path files = dir_ / "names";
    fs::create_directories(files);
    struct Case {
        std::string file; // as given to add
        std::string napsName; // what nulib2 -xe writes back
    };
    // LONG has type 1 and aux type 2, which fit two and four hex digits, giving 010002. WIDE has
    // type abcd, too large for two digits, so its long form comes back unchanged. PLAN has no
    // suffix and gets type and aux type zero.
    const std::vector<Case> cases {
        { "PLAN\u015F", "PLANs#000000" }, // "ş" has no Mac OS Roman form but "s"
        { "LONG#0000000100000002", "LONG#010002" }, // fits ProDOS: nulib2 writes it short
        { "WIDE#0000abcd00001234", "WIDE#0000abcd00001234" },
        { "SHORT#ff2000", "SHORT#ff2000" },
    };
    // Each file contains its own original name, so contents that ended up under another record's
    // name would show.
    for (const Case &c : cases)
        writeFile(files / c.file, bytes("bytes of " + c.file));
    const fs::path archive = dir_ / "names.shk";
    // The paths are collected into a single add, so the whole set has to work together in one new
    // archive.
    std::vector<std::string> args { "add", archive.string() };
    for (const Case &c : cases)
        args.push_back((files / c.file).string());
    // An empty resource fork is a resource fork: nulib2 gives the empty "r" file back.
    writeFile(files / "FORKS#040000", bytes("data beside an empty resource fork"));
    writeFile(files / "FORKS#040000r", {});
    args.push_back((files / "FORKS#040000").string());
    args.push_back((files / "FORKS#040000r").string());
    const auto result = tool(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(run({ "nulib2", "-i", archive.string() }).exitCode, 0);
    const fs::path back = dir_ / "names-back";
    fs::create_directories(back);
    ASSERT_EQ(run({ "sh", "-c", "cd \"$1\" && exec nulib2 -xe \"$2\" >/dev/null", "sh",
                      back.string(), archive.string() })
                  .exitCode,
        0);
    std::vector<std::string> written;
    // A folder is iterated in no particular order, so the names found and the names expected are
    // both sorted before they are compared.
    for (const auto &entry : fs::directory_iterator(back))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected { "FORKS#040000", "FORKS#040000r" };
    for (const Case &c : cases)
        expected.push_back(c.napsName);
    std::sort(expected.begin(), expected.end());
    // Equality rules out extra files too. It also proves that FORKS#040000r was written, so the
    // check for emptiness below is about a file that exists.
    EXPECT_EQ(written, expected);
    for (const Case &c : cases)
        EXPECT_EQ(readFile(back / c.napsName), bytes("bytes of " + c.file)) << c.file;
    EXPECT_TRUE(readFile(back / "FORKS#040000r").empty());
    EXPECT_EQ(listedByName(archive)["FORKS"].kind, '+');
    EXPECT_TRUE(noMirrorLeft());
}

// A file copied by hand into an opened archive's folder cannot be saved as a record; save must
// name it, report failure and still write the rest.
TEST_F(ArchiveEditing, SaveNamesTheFilesItLeavesOut)
{
    const fs::path archive = sampleArchive();
    const auto opened = tool({ "open", archive.string() });
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    // The first line that open prints is the path of the mirror, the folder that shows the
    // archive's contents as files.
    const fs::path mirror = opened.out.substr(0, opened.out.find('\n'));
    writeFile(mirror / "DOCS" / "COPIED", bytes("copied in by hand"));
    const fs::path saved = dir_ / "saved.shk";
    const auto save = tool({ "save", mirror.string(), saved.string() });
    // Status 1 here does not mean that nothing was saved, only that something was left out.
    EXPECT_EQ(save.exitCode, 1);
    EXPECT_EQ(save.err,
        "quillane-tool: left out: DOCS/COPIED (no NuFX attributes; use quillane-tool add)\n");
    EXPECT_EQ(listedByName(saved).size(), 3u); // the others are saved all the same
}

// Record names that try to climb out of the folder they are extracted into.
TEST_F(ArchiveEditing, HostileRecordNamesStayInsideTheFolder)
{
    // nulib2 stores the names it is given; the bytes of each name are then replaced by one of
    // the same length that no folder should take.
    const fs::path files = dir_ / "plain";
    fs::create_directories(files);
    // Both names of a pair are 14 bytes long, so swapping one for the other moves nothing else in
    // the archive. With ":" as separator the first reads as three steps up and then evil1; the
    // others use an empty start, "/" and single dots.
    const std::vector<std::pair<std::string, std::string>> names { { "AAAAAAAAAAAAAA",
                                                                       "..:..:..:evil1" },
        { "BBBBBBBBBBBBBB", "::abs:..:evil2" }, { "CCCCCCCCCCCCCC", "xy:..:..:evil3" },
        { "DDDDDDDDDDDDDD", "../../../evil4" }, { "EEEEEEEEEEEEEE", "..:.:..:.evil5" } };
    std::string list;
    for (const auto &[plain, hostile] : names) {
        ASSERT_EQ(plain.size(), hostile.size());
        // The payload carries the replacement name and not the plain one, so the search below
        // cannot stop at a record's data.
        writeFile(files / plain, bytes("payload " + hostile));
        list += " " + plain;
    }
    const fs::path archive = dir_ / "hostile.shk";
    // The plain names are capital letters only and can stand unquoted in the script. The 0 stores
    // the data uncompressed.
    ASSERT_EQ(run({ "sh", "-c", "cd \"$1\" && exec nulib2 -a0 \"$2\"" + list, "sh", files.string(),
                      archive.string() })
                  .exitCode,
        0);
    auto data = readFile(archive);
    for (const auto &[plain, hostile] : names) {
        // The first match is the stored name, overwritten in place. The assertion keeps the copy
        // from writing at the end of the data when there is none.
        const auto at = std::search(data.begin(), data.end(), plain.begin(), plain.end());
        ASSERT_NE(at, data.end());
        std::copy(hostile.begin(), hostile.end(), at);
    }
    writeFile(archive, data);

    // Each fork mode forms its own file names, so each is tried, in a sandbox of its own to keep
    // the counts apart.
    for (const char *forks : { "appledouble", "naps", "none" }) {
        SCOPED_TRACE(forks);
        const fs::path sandbox = dir_ / (std::string("sandbox-") + forks);
        // The target lies four levels down, so three steps up end in sandbox/a, still within the
        // tree that is searched afterwards.
        const fs::path inside = sandbox / "a" / "b" / "c" / "out";
        fs::create_directories(inside);
        const auto result
            = tool({ "extract", "--forks", forks, "-d", inside.string(), archive.string() });
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::size_t payloads = 0;
        for (const auto &entry : fs::recursive_directory_iterator(sandbox)) {
            if (!entry.is_regular_file())
                continue;
            // Seen from the target folder, a file outside it has a path that starts with "..":
            // sandbox/a/evil1 would be ../../../evil1.
            const auto relative = entry.path().lexically_relative(inside);
            EXPECT_TRUE(!relative.empty() && *relative.begin() != "..")
                << "written outside: " << entry.path();
            const auto text = readFile(entry.path());
            // The names written differ by mode, so extracted records are recognised by their
            // contents; companion files do not start this way.
            if (std::string(text.begin(), text.end()).starts_with("payload "))
                ++payloads;
        }
        // All five must arrive: skipping a record, or letting one replace another, would fail
        // here.
        EXPECT_EQ(payloads, names.size());
    }
    // Looks beyond the sandbox as well, in the test's folder and at the root of the file system.
    for (const char *stray : { "evil1", "evil2", "evil3", "evil4", ".evil5" })
        EXPECT_FALSE(fs::exists(dir_ / stray) || fs::exists(fs::path("/") / stray)) << stray;
}

TEST_F(ArchiveEditing, PrintThatCannotBeWrittenFails)
{
    const fs::path archive = sampleArchive();
    // Each write to /dev/full fails for lack of space, which gives a full disk without filling
    // one. The redirection needs a shell, and exec passes on the tool's own status.
    const auto full = run({ "sh", "-c", "exec \"$1\" print \"$2\" DOCS/TWO > /dev/full", "sh",
        binaryPath("quillane-tool").string(), archive.string() });
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(
        full.err, "quillane-tool: cannot write to standard output (No space left on device)\n");
    EXPECT_TRUE(noMirrorLeft());
}

} // namespace
} // namespace quillane::test
