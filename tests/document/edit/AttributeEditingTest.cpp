// SPDX-License-Identifier: Apache-2.0
#include "EditFixtures.h"

#include "core/convert/TypesConvert.h"
#include "document/edit/AttributeEditing.h"
#include "platform/FileAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace quillane;
using namespace quillane::test::edit;
using namespace quillane::document::edit;

namespace {

// Makes the spec of a file whose block holds `access` and whose codes are in ProDOS form. The
// default 0x70040000 reads as 0x70 ('p'), file type 0x04, aux type 0x0000.
FileSpec fileWithAccess(std::uint32_t access, std::uint32_t type = 0x70040000)
{
    FileSpec spec;
    spec.data = "x";
    spec.typeCode = type;
    spec.creatorCode = core::kCreatorPdos;
    auto block = sampleBlock();
    // The access word is little-endian in bytes 4 to 7, so 0x0000FF01 is stored as 01 FF 00 00.
    // The other bytes stay as in the sample block.
    block[4] = access & 0xFF;
    block[5] = (access >> 8) & 0xFF;
    block[6] = (access >> 16) & 0xFF;
    block[7] = (access >> 24) & 0xFF;
    spec.block = block;
    return spec;
}

// Reads the word back from the raw bytes, not through readAttributeValues, so a test doesn't check
// the reader against itself. The file must have a block, because the result is dereferenced
// unchecked.
std::uint32_t accessOf(const fs::path &file)
{
    const auto raw = rawBlockOf(file);
    // The top byte is widened to unsigned first: as an int, a value of 0x80 or more would shift
    // into the sign bit.
    return (*raw)[4] | ((*raw)[5] << 8) | ((*raw)[6] << 16) | (std::uint32_t((*raw)[7]) << 24);
}

struct AccessCase {
    std::uint32_t stored;
    std::uint32_t written; // applied without changes
};

class AccessRoundTrip : public testing::TestWithParam<AccessCase> {
protected:
    test::TempDir dir;
};

// Reading reports the stored word whole; bits outside the mask 0xE7 are gone only after an apply,
// even when the change is empty.
TEST_P(AccessRoundTrip, ApplyingUnchangedKeepsOnlyTheSixBits)
{
    makeFile(dir / "f", fileWithAccess(GetParam().stored));
    const auto values = readAttributeValues(dir / "f");
    ASSERT_TRUE(values);
    EXPECT_EQ(values->access, GetParam().stored);
    ASSERT_TRUE(applyAttributeValues(dir / "f", *values, changedValues(*values, {})));
    EXPECT_EQ(accessOf(dir / "f"), GetParam().written);
    // Nothing else of the block moves.
    const auto raw = rawBlockOf(dir / "f");
    // Built again from the same parameter, so it equals the block the file had before the apply.
    const auto original = *fileWithAccess(GetParam().stored).block;
    for (std::size_t i = 0; i < 64; ++i) {
        if (i < 4 || i >= 8) {
            EXPECT_EQ((*raw)[i], original[i]) << "byte " << i;
        }
    }
}

// 0xFF & 0xE7 gives 0xE7; 0x18 lies wholly outside the mask and gives 0; 0x0000FF01 loses its
// second byte and keeps read.
INSTANTIATE_TEST_SUITE_P(Access, AccessRoundTrip,
    testing::Values(AccessCase { 0xE3, 0xE3 }, AccessCase { 0xFF, 0xE7 },
        AccessCase { 0x0000FF01, 0x01 }, AccessCase { 0x18, 0x00 }, AccessCase { 0x04, 0x04 }));

TEST(AttributeSelectionTest, AccessBoxesFollowTheBits)
{
    // 0xE3 is 1110 0011: the boxes stand for bits 0, 1, 2, 5, 6 and 7, and only bit 2, invisible,
    // is clear.
    const auto common = commonValues({ FileAttributeValues { 4, 0, 0xE3 } });
    // read, write, invisible, backup, rename, destroy
    const bool expected[] = { true, true, false, true, true, true };
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(common.access[i], expected[i]) << i;
    EXPECT_EQ(common.fileType, 4u);
    EXPECT_EQ(common.auxType, 0u);
}

TEST(AttributeSelectionTest, FieldsThatDifferAreLeftOpenAndUnchanged)
{
    const std::vector<FileAttributeValues> files
        = { { 0x06, 0x2000, 0xE3 }, { 0x04, 0x2000, 0xC1 } };
    const auto common = commonValues(files);
    // An open field holds no value, which is different from a box that holds false.
    EXPECT_FALSE(common.fileType);
    EXPECT_EQ(common.auxType, 0x2000u);
    EXPECT_FALSE(common.access[1]); // write differs
    EXPECT_EQ(common.access[0], true);

    // Starting from the common values leaves the file type and the write and backup boxes open, so
    // each file keeps its own.
    AttributeChange change = common;
    change.auxType = 0x0801;
    change.access[0] = false; // read off for all
    const auto first = changedValues(files[0], change);
    const auto second = changedValues(files[1], change);
    EXPECT_EQ(first.fileType, 0x06u);
    EXPECT_EQ(second.fileType, 0x04u);
    EXPECT_EQ(first.auxType, 0x0801u);
    // Only bit 0 is cleared: 0xE3 becomes 0xE2 and 0xC1 becomes 0xC0, so write and backup still
    // differ between the files.
    EXPECT_EQ(first.access, 0xE2u);
    EXPECT_EQ(second.access, 0xC0u);
}

class AttributeApplyTest : public testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(AttributeApplyTest, TypeSixWithAux2000GetsTheBinCodes)
{
    makeFile(dir / "f", fileWithAccess(0xE3));
    const auto before = readAttributeValues(dir / "f");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->fileType, 0x04u);
    AttributeChange change;
    change.fileType = 6;
    change.auxType = 0x2000;
    ASSERT_TRUE(applyAttributeValues(dir / "f", *before, changedValues(*before, change)));
    const auto attributes = platform::fileAttributes(dir / "f");
    // 0x70, then type 0x06, then aux type 0x2000.
    EXPECT_EQ(attributes->hfsTypeCode, 0x70062000u);
    EXPECT_EQ(attributes->hfsCreatorCode, core::kCreatorPdos);
    // Writing attributes must leave the file's modification date as makeFile set it.
    EXPECT_EQ(attributes->modificationDate, FileSpec {}.modificationDate);
    const auto after = readAttributeValues(dir / "f");
    EXPECT_EQ(after->fileType, 6u);
    EXPECT_EQ(after->auxType, 0x2000u);
}

// With type and aux type unchanged, the creator must not be rewritten to the ProDOS one, or the
// file would lose its "ttxt" code.
TEST_F(AttributeApplyTest, CodesTheProdosFormCannotSaySurviveAnApplyOfTheAccessOnly)
{
    FileSpec spec = fileWithAccess(0xE3, core::kTypeTEXT);
    spec.creatorCode = core::fourCharCode("ttxt");
    makeFile(dir / "f", spec);
    const auto before = readAttributeValues(dir / "f");
    AttributeChange change;
    // Clears bit 1, so 0xE3 becomes 0xE1.
    change.access[1] = false;
    ASSERT_TRUE(applyAttributeValues(dir / "f", *before, changedValues(*before, change)));
    const auto attributes = platform::fileAttributes(dir / "f");
    EXPECT_EQ(attributes->hfsCreatorCode, core::fourCharCode("ttxt"));
    EXPECT_EQ(accessOf(dir / "f"), 0xE1u);
}

TEST_F(AttributeApplyTest, AFileWithoutABlockStartsFromTheDefaultOne)
{
    FileSpec spec;
    spec.typeCode = core::kTypeBINA;
    spec.creatorCode = core::kCreatorPdos;
    makeFile(dir / "f", spec);
    const auto before = readAttributeValues(dir / "f");
    ASSERT_TRUE(before);
    // The file has no block yet, so this access comes from the default.
    EXPECT_EQ(before->access, 0xE3u);
    // Even an empty change writes a block to "f", and the missing path beside it doesn't prevent
    // that.
    ASSERT_EQ(applyAttributeChange({ dir / "f", dir / "missing" }, {}), 1u);
    const auto raw = rawBlockOf(dir / "f");
    ASSERT_TRUE(raw);
    const auto expected = defaultAttributeBlock();
    EXPECT_TRUE(std::equal(raw->begin(), raw->end(), expected.begin()));
}

} // namespace
