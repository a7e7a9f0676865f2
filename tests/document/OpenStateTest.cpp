// SPDX-License-Identifier: Apache-2.0
// The mirror's state file: what a save compares each file with (stamp, formats, digest of its
// forks); a state written before digests were kept still reads, with none.
#include "document/OpenState.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quillane;
using namespace quillane::test;
namespace fs = std::filesystem;

TEST(OpenState, DigestsRoundTripAndOlderStatesReadWithout)
{
    TempDir dir;
    document::OpenState state;
    state.archive = { 1, 2, 3, 4, 5 };
    state.recordCount = 2;
    state.records["A/B"] = { 0, { { 7, 8, 9, 10, 11 }, {} }, 8, core::ContentDigest { 42, 43 } };
    state.records["C"] = { 1, { { 7, 12, 9, 10, 11 }, {} }, 1, std::nullopt };
    ASSERT_TRUE(document::writeOpenState(dir.path(), state));
    const auto read = document::readOpenState(dir.path());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->records.size(), 2u);
    EXPECT_EQ(read->records.at("A/B").digest, (core::ContentDigest { 42, 43 }));
    EXPECT_EQ(read->records.at("A/B").forkThreadFormats, 8u);
    EXPECT_FALSE(read->records.at("C").digest);
    EXPECT_EQ(read->records.at("C").stamp.file.inode, 12u);

    // The layout before digests.
    {
        std::ofstream out(dir / document::kOpenStateFile, std::ios::binary | std::ios::trunc);
        const std::string text = std::string("QuillaneOpenState 2\n1 2 3 4 5 1\n")
            + "0 7 8 9 10 11 0 0 0 0 0 8 A/B" + std::string(1, '\0');
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const auto older = document::readOpenState(dir.path());
    ASSERT_TRUE(older);
    ASSERT_EQ(older->records.size(), 1u);
    EXPECT_FALSE(older->records.at("A/B").digest);
    EXPECT_EQ(older->records.at("A/B").stamp.file.size, 9u);
}

TEST(ContentDigest, TellsForksApart)
{
    const std::vector<std::uint8_t> ab { 'a', 'b' }, a { 'a' }, b { 'b' }, none {};
    const auto digest = [](const std::vector<std::uint8_t> &data,
                            std::optional<std::vector<std::uint8_t>> resource) {
        std::optional<std::span<const std::uint8_t>> fork;
        if (resource)
            fork = std::span<const std::uint8_t>(*resource);
        return core::contentDigest(data, fork);
    };
    // The same bytes split differently between the forks, an empty fork against none.
    EXPECT_NE(digest(ab, std::nullopt), digest(a, b));
    EXPECT_NE(digest(ab, std::nullopt), digest(ab, none));
    EXPECT_NE(digest(none, ab), digest(ab, none));
    EXPECT_EQ(digest(ab, b), digest(ab, b));
    // In pieces as whole.
    core::ContentDigester pieces;
    pieces.update(a);
    pieces.update(b);
    EXPECT_EQ(pieces.finish(std::nullopt), digest(ab, std::nullopt));
    // And from a file.
    TempDir dir;
    writeFile(dir / "f", ab);
    EXPECT_EQ(core::contentDigestOfFile((dir / "f").string(), std::span<const std::uint8_t>(b)),
        digest(ab, b));
}
