// SPDX-License-Identifier: Apache-2.0
#include "EditFixtures.h"

#include "core/item/NuFXAttributeBlock.h"
#include "document/edit/Cleaner.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace quillane;
using namespace quillane::test::edit;
using document::edit::Cleaner;
using document::edit::CleanStep;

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

// Undo Clean: each file gets back exactly what it lost (block and long option list), also on
// files whose attributes live in their companion; a file replaced or given a new block since
// is left alone and the step says it was not complete; Redo takes away only what Undo gave.
TEST_F(CleanerTest, UndoGivesEveryFileItsBlockBackAndRedoTakesItAgain)
{
    const fs::path root = dir / "chosen";
    makeFile(root / "plain", withBlock());
    makeFile(root / "sub" / "options", withBlock());
    const Bytes options(300, 0x5A);
    ASSERT_TRUE(platform::setExtendedAttribute(
        root / "sub" / "options", core::kOptionListAttribute, options));
    auto forked = withBlock();
    forked.resourceFork = Bytes { 1, 2, 3 };
    makeFile(root / "forked", forked);
    fs::create_symlink("plain", root / "link");
    const Bytes linkBlock(64, 0x11);
    ASSERT_TRUE(platform::setExtendedAttribute(root / "link", platform::kNuFXAttribute, linkBlock));
    const auto plainBlock = rawBlockOf(root / "plain");
    const auto optionsBlock = rawBlockOf(root / "sub" / "options");
    const auto forkedCompanion = test::readFile(root / "._forked");

    CleanStep step;
    EXPECT_EQ(Cleaner::cleanFolders({ root }, {}, &step).filesCleaned, 4u);
    EXPECT_EQ(step.size(), 4u);
    EXPECT_EQ(step.name(), "Clean");
    for (const char *name : { "plain", "sub/options", "forked", "link" })
        EXPECT_FALSE(rawBlockOf(root / name)) << name;
    EXPECT_FALSE(
        platform::getExtendedAttribute(root / "sub" / "options", core::kOptionListAttribute));

    ASSERT_TRUE(step.undo());
    EXPECT_EQ(rawBlockOf(root / "plain"), plainBlock);
    EXPECT_EQ(rawBlockOf(root / "sub" / "options"), optionsBlock);
    EXPECT_EQ(platform::getExtendedAttribute(root / "sub" / "options", core::kOptionListAttribute),
        std::optional<Bytes>(options));
    EXPECT_EQ(test::readFile(root / "._forked"), forkedCompanion);
    // The link's own attribute came back to the link, not to the file it points at.
    EXPECT_EQ(platform::getExtendedAttribute(root / "link", platform::kNuFXAttribute),
        std::optional<Bytes>(linkBlock));
    EXPECT_EQ(rawBlockOf(root / "plain"), plainBlock);

    ASSERT_TRUE(step.redo());
    for (const char *name : { "plain", "sub/options", "forked", "link" })
        EXPECT_FALSE(rawBlockOf(root / name)) << name;

    // Between Redo and the next Undo: one file is replaced by another of the same name, one
    // gets a block of its own. Both stay as the user left them; the others come back.
    fs::remove(root / "plain");
    test::writeFile(root / "plain", { 'n', 'e', 'w' });
    const Bytes newer(64, 0x22);
    ASSERT_TRUE(platform::setExtendedAttribute(root / "forked", platform::kNuFXAttribute, newer));
    EXPECT_FALSE(step.undo());
    EXPECT_FALSE(rawBlockOf(root / "plain"));
    EXPECT_EQ(rawBlockOf(root / "forked"), std::optional<Bytes>(newer));
    EXPECT_EQ(rawBlockOf(root / "sub" / "options"), optionsBlock);
    // Redo leaves the newer block too.
    EXPECT_FALSE(step.redo());
    EXPECT_EQ(rawBlockOf(root / "forked"), std::optional<Bytes>(newer));
    EXPECT_FALSE(rawBlockOf(root / "sub" / "options"));
}

TEST_F(CleanerTest, AStoppedRunKeepsOnlyTheFilesItCleaned)
{
    for (int i = 0; i < 4; ++i)
        makeFile(dir / "one" / ("f" + std::to_string(i)), withBlock());
    CleanStep step;
    std::size_t asked = 0;
    const auto outcome = Cleaner::cleanFolders(
        { dir / "one" }, [&] { return ++asked < 2; }, &step);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(step.size(), outcome.filesCleaned);
    ASSERT_TRUE(step.undo());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(rawBlockOf(dir / "one" / ("f" + std::to_string(i)))) << i;
}

} // namespace
