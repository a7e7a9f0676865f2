// SPDX-License-Identifier: Apache-2.0
#include "EditFixtures.h"

#include "document/MirrorAttributes.h"
#include "document/edit/AttributeBlock.h"
#include "document/edit/ItemCopy.h"
#include "platform/FileAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;
using namespace quillane;
using namespace quillane::test::edit;
using document::edit::copyItemAtPath;

namespace {

// Tests copyItemAtPath, whose third argument tells whether the copy goes into the mirror or out of
// it. Into the mirror the copy ends up with an attribute block stamped with the time of the copy;
// out of it the block and its comment are dropped, while both forks, the type codes, dates and
// permissions carry over. The tests build a source from a FileSpec, copy it and read the result
// back from disk, with clock readings around the copy to bound the stamp. The last test covers
// which entry names are accepted.
std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each call gives an equal spec, so a test can make the file from one call and compare the copy
// with another. The fork holds a 0 and a 255, which a copy that treats it as text would spoil, and
// mode 0604 is unlikely to come from default permissions.
FileSpec richFile()
{
    FileSpec spec;
    spec.data = "10 PRINT \"HELLO\"\r";
    spec.resourceFork = Bytes { 1, 2, 3, 4, 5, 0, 255 };
    spec.typeCode = 0x70062000; // 'p' BIN $2000
    spec.creatorCode = 0x70646F73; // 'pdos'
    spec.permissions = 0604;
    return spec;
}

// The mask 07777 keeps the permission, set-id and sticky bits and leaves out the bits for the kind
// of file.
void expectSameFileAttributes(const fs::path &a, const fs::path &b)
{
    const auto left = platform::fileAttributes(a);
    const auto right = platform::fileAttributes(b);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->hfsTypeCode, right->hfsTypeCode);
    EXPECT_EQ(left->hfsCreatorCode, right->hfsCreatorCode);
    EXPECT_EQ(left->modificationDate, right->modificationDate);
    EXPECT_EQ(left->creationDate, right->creationDate);
    EXPECT_EQ(left->permissions & 07777, right->permissions & 07777);
}

class ItemCopyTest : public testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(ItemCopyTest, IntoTheMirrorWithoutABlockGetsTheDefaultOneStampedNow)
{
    makeFile(dir / "in.bas", richFile());
    // The stamp is checked in whole seconds, so both bounds are inclusive: a copy that finishes
    // within one second has the same value before, in the block and after.
    const auto before = nowSeconds();
    ASSERT_TRUE(copyItemAtPath(dir / "in.bas", dir / "copy", true));
    const auto after = nowSeconds();

    EXPECT_EQ(contents(dir / "copy"), richFile().data);
    EXPECT_EQ(resourceForkOf(dir / "copy"), richFile().resourceFork);
    expectSameFileAttributes(dir / "in.bas", dir / "copy");

    const auto raw = rawBlockOf(dir / "copy");
    ASSERT_TRUE(raw);
    // The size must be settled before the bytes are copied into the fixed-size block, which a
    // longer attribute would overrun.
    ASSERT_EQ(raw->size(), 64u);
    document::edit::AttributeBlock block;
    std::copy(raw->begin(), raw->end(), block.begin());
    auto expected = document::edit::defaultAttributeBlock();
    EXPECT_EQ(block[2], 0x2F);
    EXPECT_EQ(block[3], 0);
    // This loop and the next leave out bytes 10 to 17: the archive date differs on each run and is
    // checked by its range instead.
    for (std::size_t i : { 0u, 1u, 4u, 5u, 6u, 7u, 8u, 9u })
        EXPECT_EQ(block[i], expected[i]) << "byte " << i;
    for (std::size_t i = 18; i < 64; ++i)
        EXPECT_EQ(block[i], 0) << "byte " << i;
    EXPECT_GE(blockArchiveTime(block), before);
    EXPECT_LE(blockArchiveTime(block), after);
    // The source is not touched.
    EXPECT_FALSE(rawBlockOf(dir / "in.bas"));
}

TEST_F(ItemCopyTest, IntoTheMirrorKeepsTheSourcesBlockButItsArchiveDate)
{
    auto spec = richFile();
    spec.block = sampleBlock();
    makeFile(dir / "in", spec);
    const auto before = nowSeconds();
    ASSERT_TRUE(copyItemAtPath(dir / "in", dir / "copy", true));

    const auto raw = rawBlockOf(dir / "copy");
    ASSERT_TRUE(raw && raw->size() == 64);
    for (std::size_t i = 0; i < 64; ++i) {
        // Eight bytes, 10 to 17, may differ from the source; bytes 0 to 9 and 18 to 63 must be the
        // same.
        if (i < 10 || i >= 18) {
            EXPECT_EQ((*raw)[i], (*spec.block)[i]) << "byte " << i;
        }
    }
    document::edit::AttributeBlock block;
    std::copy(raw->begin(), raw->end(), block.begin());
    EXPECT_GE(blockArchiveTime(block), before);
}

TEST_F(ItemCopyTest, ARecordsCommentTravelsWithItsBlockOnly)
{
    auto spec = richFile();
    spec.block = sampleBlock();
    makeFile(dir / "in", spec);
    // The text has 9 characters but the allocated size is 200, so the size must be carried by
    // itself and cannot be worked out from the text.
    ASSERT_TRUE(document::writeCommentAttribute(dir / "in", { "a comment", 200 }));
    ASSERT_TRUE(copyItemAtPath(dir / "in", dir / "into-mirror", true));
    ASSERT_TRUE(copyItemAtPath(dir / "in", dir / "out-of-mirror", false));
    const auto comment = document::readCommentAttribute(dir / "into-mirror");
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->text, "a comment");
    EXPECT_EQ(comment->allocatedSize, 200u);
    EXPECT_FALSE(document::readCommentAttribute(dir / "out-of-mirror"));
}

TEST_F(ItemCopyTest, OutOfTheMirrorCarriesEverythingButTheBlock)
{
    auto spec = richFile();
    spec.block = sampleBlock();
    makeFile(dir / "mirror" / "PROG", spec);
    fs::create_directories(dir / "desk");
    ASSERT_TRUE(copyItemAtPath(dir / "mirror" / "PROG", dir / "desk" / "PROG", false));

    EXPECT_EQ(contents(dir / "desk" / "PROG"), spec.data);
    EXPECT_EQ(resourceForkOf(dir / "desk" / "PROG"), spec.resourceFork);
    expectSameFileAttributes(dir / "mirror" / "PROG", dir / "desk" / "PROG");
    EXPECT_FALSE(rawBlockOf(dir / "desk" / "PROG"));
}

TEST_F(ItemCopyTest, AnExistingFileIsReplacedWithAllItsMetadata)
{
    auto old = richFile();
    // The old file has longer data, a resource fork and a block, and the new one has none of
    // these. Writing over it without cutting it short would leave a tail after "new", and a fork
    // or block left behind would fail the checks below.
    old.data = "old content that is longer than the new one";
    old.block = sampleBlock();
    makeFile(dir / "dest", old);
    FileSpec plain;
    plain.data = "new";
    plain.typeCode = 0x54455854; // 'TEXT'
    makeFile(dir / "src", plain);

    ASSERT_TRUE(copyItemAtPath(dir / "src", dir / "dest", false));
    EXPECT_EQ(contents(dir / "dest"), "new");
    EXPECT_FALSE(resourceForkOf(dir / "dest"));
    EXPECT_FALSE(rawBlockOf(dir / "dest"));
    expectSameFileAttributes(dir / "src", dir / "dest");
}

TEST_F(ItemCopyTest, EmptyForksMakeEmptyFiles)
{
    FileSpec empty;
    makeFile(dir / "empty", empty);
    FileSpec forkOnly;
    // A file with 300 bytes of resource fork and no data must still give a data file, of size 0,
    // with the fork beside it.
    forkOnly.resourceFork = Bytes(300, 0x5A);
    makeFile(dir / "forkonly", forkOnly);

    ASSERT_TRUE(copyItemAtPath(dir / "empty", dir / "empty.out", false));
    ASSERT_TRUE(copyItemAtPath(dir / "forkonly", dir / "forkonly.out", false));
    EXPECT_EQ(fs::file_size(dir / "empty.out"), 0u);
    EXPECT_FALSE(resourceForkOf(dir / "empty.out"));
    EXPECT_EQ(fs::file_size(dir / "forkonly.out"), 0u);
    EXPECT_EQ(resourceForkOf(dir / "forkonly.out"), forkOnly.resourceFork);
}

TEST_F(ItemCopyTest, FailuresAnswerNoWithAnError)
{
    Error error;
    EXPECT_FALSE(copyItemAtPath(dir / "missing", dir / "out", true, &error));
    EXPECT_FALSE(error.message().empty());
    // A failed copy must not leave an empty or partial file at the destination.
    EXPECT_FALSE(fs::exists(dir / "out"));

    makeFile(dir / "src", richFile());
    fs::create_directories(dir / "folder");
    // Cleared so that the message checked below can only come from the second failure.
    error = {};
    EXPECT_FALSE(copyItemAtPath(dir / "src", dir / "folder", true, &error));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_FALSE(error.message().empty());

    // Parent folders are not made on the way. This call also passes no error object, which must be
    // allowed on failure.
    EXPECT_FALSE(copyItemAtPath(dir / "src", dir / "no" / "such" / "folder" / "x", false));
}

TEST(EntryNameTest, OnlyNamesThatStayInTheirFolder)
{
    // Leading dots are fine when more follows: "..x" is an ordinary name, while ".." alone is the
    // parent folder.
    for (const char *name : { "A", "a b", ".hidden", "..x", "NAME.TXT" })
        EXPECT_TRUE(document::edit::isSafeEntryName(name)) << name;
    // The explicit length 3 keeps the zero byte in the name. Made from the plain literal, the
    // string would end at "a", which is a good name.
    for (const std::string &name :
        std::vector<std::string> { "", ".", "..", "a/b", "/", std::string("a\0b", 3) })
        EXPECT_FALSE(document::edit::isSafeEntryName(name)) << name;
}

} // namespace
