// SPDX-License-Identifier: Apache-2.0
// quillane-tool extract of a Binary II archive (entries behind their own 128-byte headers, not
// a NuFX archive), made here from the format's layout: with NuLib2's names it writes what
// nulib2 -xe writes; its other fork modes keep names, folders and types.
#include "archive/Nulib2Listing.h"
#include "support/TestSupport.h"
#include "support/ToolTest.h"

#include <gtest/gtest.h>

#include <map>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Builds a small Binary II archive in memory, writes it to the test's folder and compares what the
// tool extracts with what nulib2 extracts from the same file. The description of each entry
// becomes a header and padded data, and an extracted folder is read back into a map from path to
// contents, so that two results compare in one step. The archive is made anew before each test,
// once nulib2 is known to be present.
struct Entry {
    std::string name;
    unsigned fileType;
    unsigned auxType;
    unsigned storageType; // 0x0D: a folder
    Bytes data;
};

// One 128-byte header per entry, its data padded to whole 128-byte blocks.
Bytes binaryII(const std::vector<Entry> &entries)
{
    Bytes out;
    // The year starts at bit 9 and the month at bit 5, with the day below: 0x2D47 here, stored low
    // byte first as 47 2D.
    const unsigned date = (22u << 9) | (10u << 5) | 7u; // 7 October 2022
    const unsigned time = (16u << 8) | 40u; // 16:40
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        Bytes h(128, 0);
        h[0] = 0x0A;
        h[1] = 0x47;
        h[2] = 0x4C;
        h[3] = 0xC3; // access: destroy, rename, write, read
        h[4] = static_cast<unsigned char>(e.fileType);
        h[5] = static_cast<unsigned char>(e.auxType);
        h[6] = static_cast<unsigned char>(e.auxType >> 8);
        h[7] = static_cast<unsigned char>(e.storageType);
        // Length in 512-byte blocks, rounded up: 300 bytes take 1, 1024 take 2 and an empty folder
        // takes 0.
        const std::size_t blocks = (e.data.size() + 511) / 512;
        h[8] = static_cast<unsigned char>(blocks);
        h[9] = static_cast<unsigned char>(blocks >> 8);
        // The header has two stamps of four bytes each, and both get the same date and time.
        for (int at : { 10, 14 }) {
            h[at] = static_cast<unsigned char>(date);
            h[at + 1] = static_cast<unsigned char>(date >> 8);
            h[at + 2] = static_cast<unsigned char>(time);
            h[at + 3] = static_cast<unsigned char>(time >> 8);
        }
        h[18] = 0x02;
        // The length is split: its three low bytes lie together at 20, its highest one apart at
        // 116.
        const std::size_t eof = e.data.size();
        h[20] = static_cast<unsigned char>(eof);
        h[21] = static_cast<unsigned char>(eof >> 8);
        h[22] = static_cast<unsigned char>(eof >> 16);
        h[116] = static_cast<unsigned char>(eof >> 24);
        // The name follows its length byte and must end before byte 116, which is already filled
        // in.
        h[23] = static_cast<unsigned char>(e.name.size());
        std::copy(e.name.begin(), e.name.end(), h.begin() + 24);
        h[126] = 1;
        // With four entries this counts 3, 2, 1, 0, so the last header announces that nothing
        // follows.
        h[127] = static_cast<unsigned char>(entries.size() - 1 - i); // entries to follow
        out.insert(out.end(), h.begin(), h.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
        // 300 bytes leave 44 over and get 84 zeros; 1024 leave none. The outer remainder turns a
        // full 128 into 0, so no needless block is added.
        out.resize(out.size() + (128 - e.data.size() % 128) % 128, 0);
    }
    return out;
}

// Every file under root (relative path -> bytes) and every folder (-> "<folder>").
std::map<std::string, Bytes> treeOf(const fs::path &root)
{
    std::map<std::string, Bytes> tree;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        // Folders get a fixed marker, so an empty one still counts in a comparison. Files starting
        // with "._" are left out.
        if (entry.is_directory())
            tree[name] = { '<', 'd', '>' };
        else if (entry.path().filename().string().rfind("._", 0) != 0)
            tree[name] = readFile(entry.path());
    }
    return tree;
}

class BinaryIIExtract : public ToolTest {
protected:
    void SetUp() override
    {
        QUILLANE_REQUIRE_NULIB2();
        ToolTest::SetUp();
        Bytes play;
        // Cut to one byte, the multiples of 7 run through all 256 values before repeating, so lost
        // or shifted data would show, unlike in the files of one repeated letter.
        for (int i = 0; i < 1024; ++i)
            play.push_back(static_cast<unsigned char>(i * 7));
        // The folder comes before the file inside it. The lengths 300 and 130 need padding and
        // 1024 does not, so a wrong step from one entry to the next would lose the following
        // header.
        const std::vector<Entry> entries {
            { "READ.ME", 0x04, 0x0000, 0x01, Bytes(300, 'r') },
            { "GAMES", 0x0F, 0x0000, 0x0D, {} },
            { "GAMES/PLAY", 0x06, 0x0800, 0x02, play },
            { "SYS.FILE", 0xFF, 0x2000, 0x01, Bytes(130, 'S') },
        };
        archive_ = dir_ / "files.bny";
        writeFile(archive_, binaryII(entries));
    }

    fs::path archive_;
};

TEST_F(BinaryIIExtract, NapsNamesGiveWhatNulib2Gives)
{
    const fs::path theirs = dir_ / "theirs";
    fs::create_directories(theirs);
    ASSERT_EQ(run({ "sh", "-c", "cd \"$1\" && exec nulib2 -xe \"$2\" >/dev/null", "sh",
                      theirs.string(), archive_.string() })
                  .exitCode,
        0);
    const fs::path ours = dir_ / "ours";
    const auto result
        = tool({ "extract", "--forks", "naps", "-d", ours.string(), archive_.string() });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto expected = treeOf(theirs);
    // Three files and the folder GAMES; checking nulib2's own result first keeps two empty trees
    // from passing as equal.
    EXPECT_EQ(expected.size(), 4u);
    EXPECT_TRUE(expected.count("GAMES/PLAY#060800"));
    EXPECT_EQ(treeOf(ours), expected);

    // Again: nothing is replaced without --overwrite.
    const auto again
        = tool({ "extract", "--forks", "naps", "-d", ours.string(), archive_.string() });
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("would replace"), std::string::npos) << again.err;
}

// Covers choosing by path, a path that is not there, and the way through AppleDouble files into a
// new NuFX archive.
TEST_F(BinaryIIExtract, ChosenPathsAndTheOtherForkModes)
{
    // A folder chooses what is in it; "none" writes the data under the entries' own names.
    const fs::path plain = dir_ / "plain";
    auto result
        = tool({ "extract", "--forks", "none", "-d", plain.string(), archive_.string(), "GAMES" });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto tree = treeOf(plain);
    // The folder GAMES and the one file in it.
    EXPECT_EQ(tree.size(), 2u);
    ASSERT_TRUE(tree.count("GAMES/PLAY"));
    EXPECT_EQ(tree.at("GAMES/PLAY").size(), 1024u);
    result = tool({ "extract", "-d", plain.string(), archive_.string(), "NOT.THERE" });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("no such entry: NOT.THERE"), std::string::npos) << result.err;

    // AppleDouble files keep the types, SYS $2000 too: added back, nulib2 lists them so.
    const fs::path finder = dir_ / "finder";
    result = tool({ "extract", "-d", finder.string(), archive_.string() });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const fs::path again = dir_ / "again.shk";
    // GAMES is added as a folder, so its file is stored as GAMES/PLAY. The types come from the
    // AppleDouble files that extract wrote by default.
    result = tool({ "add", again.string(), (finder / "READ.ME").string(),
        (finder / "SYS.FILE").string(), (finder / "GAMES").string() });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Nulib2Listing listing = nulib2Listing(again.string());
    std::map<std::string, std::pair<std::string, std::string>> types;
    // Only type and aux type are kept for each name, so one comparison covers both.
    for (std::size_t i = 0; i < listing.names.size() && i < listing.lines.size(); ++i)
        types[listing.names[i]] = { listing.lines[i].type, listing.lines[i].aux };
    EXPECT_EQ(types["SYS.FILE"], (std::pair<std::string, std::string> { "SYS", "$2000" }));
    EXPECT_EQ(types["READ.ME"], (std::pair<std::string, std::string> { "TXT", "$0000" }));
    EXPECT_EQ(types["GAMES/PLAY"], (std::pair<std::string, std::string> { "BIN", "$0800" }));
}

} // namespace
} // namespace quillane::test
