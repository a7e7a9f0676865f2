// SPDX-License-Identifier: Apache-2.0
#include "EditFixtures.h"

#include "document/edit/Cleaner.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace quillane;
using namespace quillane::test::edit;
using document::edit::Cleaner;

namespace {

FileSpec withBlock()
{
    FileSpec spec;
    spec.data = "data";
    spec.block = sampleBlock();
    return spec;
}

class CleanerTest : public testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(CleanerTest, FilesAtEveryDepthLoseOnlyTheBlock)
{
    const fs::path root = dir / "chosen";
    auto rich = withBlock();
    rich.resourceFork = Bytes { 9, 8, 7 };
    rich.typeCode = 0x70FF0000;
    rich.creatorCode = 0x70646F73;
    makeFile(root / "top", rich);
    makeFile(root / "a" / "b" / "c" / "deep", withBlock());
    makeFile(root / ".hidden", withBlock());
    FileSpec bare;
    bare.data = "no block";
    makeFile(root / "a" / "bare", bare);
    // A folder carrying the attribute keeps it.
    ASSERT_TRUE(
        platform::setExtendedAttribute(root / "a", platform::kNuFXAttribute, sampleBlock()));

    const auto outcome = Cleaner::cleanFolders({ root });
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.filesCleaned, 3u);
    for (const auto &file : { root / "top", root / "a" / "b" / "c" / "deep", root / ".hidden" })
        EXPECT_FALSE(rawBlockOf(file)) << file;
    EXPECT_TRUE(rawBlockOf(root / "a"));
    EXPECT_EQ(resourceForkOf(root / "top"), rich.resourceFork);
    EXPECT_TRUE(fs::exists(root / "._top")); // the fork's companion is left as it was
    const auto attributes = platform::fileAttributes(root / "top");
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->hfsTypeCode, rich.typeCode);
    EXPECT_EQ(attributes->hfsCreatorCode, rich.creatorCode);
    EXPECT_EQ(attributes->modificationDate, rich.modificationDate);
    EXPECT_EQ(contents(root / "a" / "bare"), "no block");
}

TEST_F(CleanerTest, TwoFoldersInTheirOrderAndAStopAfterTheCurrentEntry)
{
    makeFile(dir / "one" / "f1", withBlock());
    makeFile(dir / "two" / "f2", withBlock());
    std::size_t asked = 0;
    auto outcome = Cleaner::cleanFolders({ dir / "one", dir / "two" }, [&] {
        ++asked;
        return false; // the panel was closed during the first entry
    });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(asked, 1u);
    EXPECT_FALSE(rawBlockOf(dir / "one" / "f1"));
    EXPECT_TRUE(rawBlockOf(dir / "two" / "f2"));

    outcome
        = Cleaner::cleanFolders({ dir / "missing", dir / "one", dir / "two" }, [] { return true; });
    EXPECT_FALSE(outcome.stopped);
    EXPECT_FALSE(rawBlockOf(dir / "two" / "f2"));
}

TEST_F(CleanerTest, AskedAfterEveryEntryFoldersIncluded)
{
    makeFile(dir / "r" / "sub" / "f", withBlock());
    std::size_t asked = 0;
    const auto outcome = Cleaner::cleanFolders({ dir / "r" }, [&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(outcome.entriesWalked, asked);
    EXPECT_GE(asked, 2u); // sub and sub/f at least
}

} // namespace
