// SPDX-License-Identifier: Apache-2.0
// quillane-tool open, save, recompress and tree, as users run them: results, and one line on
// stderr with exit status 1 for every failure, with nothing half-written left behind.
#include "support/MadeArchives.h"
#include "support/NulibTree.h"
#include "support/TestSupport.h"
#include "support/ToolTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

// Runs the open, save, recompress and tree commands as separate processes and checks exit status,
// output and the files they leave. Tests on intact archives build a three-file sample with nulib2
// in the test's own folder and skip when nulib2 is absent. The first line that open prints is the
// mirror folder, which a test cuts out at the newline, may edit, and hands to save. Failures share
// one check of the error's form, and the work area is then expected to hold no entries at all.
class DocumentCommands : public ToolTest {
protected:
    // An archive of our own: two text files in a folder and one at the top, made by nulib2.
    fs::path sampleArchive()
    {
        const fs::path archive = dir_ / "sample.shk";
        const auto made = nulib2Archive(dir_ / "files", archive,
            { { "DOCS/ONE", std::vector<unsigned char>(300, 'a') },
                { "DOCS/TWO", std::vector<unsigned char>(40, 'b') },
                { "TOP", std::vector<unsigned char>(1000, 'c') } });
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // method returns a path.
        EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
        return archive;
    }
    static void expectOneLineError(const CommandResult &result)
    {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(result.err.rfind("quillane-tool: ", 0), 0u) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
    // What the work area holds (mirrors, owner files, anything else), by name: a failure then
    // says what was left, not only how much.
    std::vector<std::string> mirrorsLeft() const { return entryNames(dir_ / "Quillane"); }
};

TEST_F(DocumentCommands, OpenPrintsAMirrorThatSaveTurnsBackIntoTheArchive)
{
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    const fs::path archive = sampleArchive();
    const auto opened = tool({ "open", archive.string() });
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    // Only the first line is the path. Without a newline, find gives npos and the whole output is
    // taken.
    const fs::path mirror = opened.out.substr(0, opened.out.find('\n'));
    EXPECT_EQ(mirror.parent_path(), dir_ / "Quillane");
    EXPECT_EQ(readFile(mirror / "DOCS" / "ONE"), std::vector<unsigned char>(300, 'a'));
    EXPECT_EQ(readFile(mirror / "TOP").size(), 1000u);

    writeFile(mirror / "TOP", std::vector<unsigned char>(10, 'z')); // an edit keeps the block
    const fs::path saved = dir_ / "saved.shk";
    const auto save = tool({ "save", mirror.string(), saved.string(), "--compression", "0" });
    ASSERT_EQ(save.exitCode, 0) << save.err;
    // An independent reader tests the saved archive before our own list command is asked about it.
    EXPECT_EQ(run({ "nulib2", "-i", saved.string() }).exitCode, 0);
    const auto listed = tool({ "list", "--json", saved.string() });
    const auto records = nlohmann::json::parse(listed.out).at("records");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["fileName"], "DOCS:ONE"); // nulib2 joins with ":", and so does the save
    // Index 2 is also where the sample put TOP, so the save keeps the record order. The size of 10
    // below is that of the edited file, not the 1000 bytes first archived.
    EXPECT_EQ(records[2]["fileName"], "TOP");
    EXPECT_EQ(records[2]["dataForkUncompressedSize"], 10);
}

TEST_F(DocumentCommands, TreeShowsWhatTheWindowShows)
{
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    const fs::path archive = sampleArchive();
    const auto tree = tool({ "tree", "--json", archive.string() });
    ASSERT_EQ(tree.exitCode, 0) << tree.err;
    const auto roots = nlohmann::json::parse(tree.out).at("children");
    // Three files make two roots: the sample adds no entry for DOCS itself, so its node comes from
    // the paths of ONE and TWO, with size 0 and no access text.
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]["pathName"], "DOCS/");
    EXPECT_EQ(roots[0]["fileTypeText"], "DIR");
    EXPECT_EQ(roots[0]["size"], 0);
    EXPECT_EQ(roots[0]["access"], "");
    ASSERT_EQ(roots[0]["children"].size(), 2u);
    EXPECT_EQ(roots[0]["children"][0]["pathName"], "DOCS/ONE");
    EXPECT_EQ(roots[0]["children"][0]["size"], 300);
    EXPECT_EQ(roots[0]["children"][0]["fileSystemTxt"],
        "Unknown"); // nulib2 on Linux writes file-system ID 0
    EXPECT_EQ(roots[1]["pathName"], "TOP");
    EXPECT_EQ(roots[1]["auxTypeText"].get<std::string>().substr(0, 1), "$");
    EXPECT_EQ(roots[1]["modificationDate"].get<std::string>().size(), 10u);
    // A file lacks the key altogether instead of carrying an empty array, so readers must test for
    // it.
    EXPECT_FALSE(roots[1].contains("children"));

    const auto text = tool({ "tree", archive.string() });
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("DOCS/\tDIR\t"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  DOCS/TWO\t"), std::string::npos) << text.out;
    EXPECT_EQ(mirrorsLeft(), std::vector<std::string> {}); // tree cleans up its own mirror
}

// Without --compression, save uses the "compressionFormat" setting (default 3, LZW/2).
TEST_F(DocumentCommands, SaveTakesTheCompressionSetting)
{
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    const fs::path archive = sampleArchive();
    // One mirror serves all three saves below, so save has to leave it in place and usable.
    const auto opened = tool({ "open", archive.string() });
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    const std::string mirror = opened.out.substr(0, opened.out.find('\n'));
    const fs::path config = dir_ / "config";
    fs::create_directories(config / "Quillane");
    const char *old = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because setenv may invalidate the pointer from getenv. The optional
    // keeps an unset variable apart from an empty one, so that the end of the test can restore
    // either state.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    // The tool is started as a child process and inherits this, so it reads the test's settings
    // and not the user's.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Each pair is the text of the settings file and the format column nulib2 should then show.
    // The empty file stands for the default. The spaces around the column text keep it from
    // matching inside a longer word.
    const std::pair<std::string, std::string> cases[]
        = { { "", " lz2 " }, { "[General]\ncompressionFormat=0\n", " unc " },
              { "[General]\ncompressionFormat=7\n", " bzp " } };
    for (const auto &[conf, column] : cases) {
        writeFile(config / "Quillane" / "Quillane.conf",
            std::vector<unsigned char>(conf.begin(), conf.end()));
        const fs::path out = dir_ / "setting.shk";
        // Removes the output of the round before, so the listing can only show what this round
        // saved. In the first round there is nothing to remove, which is no error.
        fs::remove(out);
        const auto save = tool({ "save", mirror, out.string() });
        ASSERT_EQ(save.exitCode, 0) << save.err;
        const auto listing = run({ "nulib2", "-v", out.string() });
        EXPECT_NE(listing.out.find(column), std::string::npos) << conf << listing.out;
    }
    if (saved)
        setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(DocumentCommands, BadArgumentsAndMissingFiles)
{
    // None of these needs nulib2, so the test runs everywhere. They cover too few arguments,
    // absent files, a folder given as the archive, an unknown option, a source folder that is no
    // mirror, and --compression with 9 or with no value.
    const std::vector<std::vector<std::string>> cases = {
        { "open" },
        { "open", (dir_ / "missing.shk").string() },
        { "open", dir_.path().string() },
        { "tree", "--bogus", "x" },
        { "save", (dir_ / "no-mirror").string(), (dir_ / "out.shk").string() },
        { "save", dir_.path().string(), (dir_ / "out.shk").string(), "--compression", "9" },
        { "save", dir_.path().string(), (dir_ / "out.shk").string(), "--compression" },
        { "recompress", (dir_ / "missing.shk").string(), (dir_ / "out.shk").string() },
        { "recompress", "only-one" },
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        expectOneLineError(tool(args));
        // Looked at after each command, so a stray output file is reported under the command that
        // wrote it.
        EXPECT_FALSE(fs::exists(dir_ / "out.shk"));
    }
    EXPECT_EQ(mirrorsLeft(), std::vector<std::string> {});
}

TEST_F(DocumentCommands, RecompressNeverOverwritesItsInput)
{
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    const fs::path archive = sampleArchive();
    // The bytes are kept for comparison, since a rewritten input could have the same size and
    // still differ.
    const auto before = readFile(archive);
    expectOneLineError(tool({ "recompress", archive.string(), archive.string() }));
    EXPECT_EQ(readFile(archive), before);
    fs::create_directory(dir_ / "a-folder");
    // The output path names an existing folder: it must be refused, and nothing may be put inside
    // it.
    expectOneLineError(tool({ "recompress", archive.string(), (dir_ / "a-folder").string() }));
    EXPECT_TRUE(fs::is_empty(dir_ / "a-folder"));
    // The output's parent folder does not exist, and the command must not create it.
    expectOneLineError(
        tool({ "recompress", archive.string(), (dir_ / "no-folder" / "out.shk").string() }));
    EXPECT_FALSE(fs::exists(dir_ / "no-folder"));
    EXPECT_EQ(mirrorsLeft(), std::vector<std::string> {});
}

// Damaged archives: a clear error, no mirror left behind, never a crash or a hang.
TEST_F(DocumentCommands, DamagedArchivesGiveAClearError)
{
    const auto archives = testArchives();
    std::size_t damaged = 0;
    for (std::size_t n = 0; n < archives.size(); n += 4) {
        const auto bytes = readFile(archives[n]);
        // With at least 400 bytes, the half is 200 or more and so differs from the 100-byte cut,
        // and the flips at 150, 247 and 344 all fall inside the file.
        if (bytes.size() < 400)
            continue;
        // The position in this list is the variant number in the trace: 0 is the first half, 1 the
        // first 100 bytes, 2 the full length with altered bytes.
        const std::vector<std::vector<unsigned char>> variants = {
            std::vector<unsigned char>(
                bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)),
            std::vector<unsigned char>(bytes.begin(), bytes.begin() + 100),
            [&] {
                auto flipped = bytes;
                // The first 150 bytes stay intact, so damage starts further in. XOR with a nonzero
                // value changes every byte it touches.
                for (std::size_t i = 150; i < flipped.size(); i += 97)
                    flipped[i] ^= 0x5A;
                return flipped;
            }(),
        };
        for (std::size_t v = 0; v < variants.size(); ++v) {
            SCOPED_TRACE(archives[n].filename().string() + " variant " + std::to_string(v));
            const fs::path file = dir_ / ("damaged" + std::to_string(v) + ".shk");
            writeFile(file, variants[v]);
            const auto opened = tool({ "open", file.string() });
            ASSERT_TRUE(opened.exitCode == 0 || opened.exitCode == 1)
                << "crashed: " << opened.exitCode << opened.err;
            // Exit status 1 has two forms. With ": damaged: " in the message a mirror was still
            // made and its path printed; otherwise there is only an error line and no output.
            if (opened.exitCode == 1 && opened.err.find(": damaged: ") != std::string::npos) {
                // A damaged archive: the mirror of its intact records, the damage on stderr.
                EXPECT_EQ(
                    opened.err.rfind("quillane-tool: " + file.string() + ": damaged: ", 0), 0u)
                    << opened.err;
                // open leaves its mirror to the caller, so it has to go before the check for
                // leftovers below, which would count it.
                fs::remove_all(opened.out.substr(0, opened.out.find('\n')));
                ++damaged;
            } else if (opened.exitCode == 1) {
                expectOneLineError(opened);
                EXPECT_NE(opened.err.find(file.string()), std::string::npos) << opened.err;
                ++damaged;
            } else {
                // Damage the library does not notice (padding, an unchecked field) opens
                // completely; the mirror is then whole.
                fs::remove_all(opened.out.substr(0, opened.out.find('\n')));
            }
            // Whatever one case leaves is reported there and removed, so that each case is
            // judged on its own.
            const auto left = mirrorsLeft();
            // Not fatal, so the removal below still runs and the next variant starts with an empty
            // work area.
            EXPECT_EQ(left, std::vector<std::string> {});
            for (const auto &name : left)
                fs::remove_all(dir_ / "Quillane" / name);
        }
    }
    // Guards against a run that proves nothing: it fails if no archive was tried or if every
    // variant opened without complaint.
    EXPECT_GT(damaged, 0u);
}

} // namespace
} // namespace quillane::test
