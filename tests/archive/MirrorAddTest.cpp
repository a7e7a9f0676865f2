// SPDX-License-Identifier: Apache-2.0
// Adding files of a work mirror: content, resource fork attribute, and the whole option list
// from our own attribute when the NuFX block could hold only part of it.
#include "archive/PackrillArchive.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/ArchiveFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillane::test {
namespace {

using archive::PackrillArchive;
using core::PackrillArchiveItem;

// An item as the document rebuilds it on save: block first, then host attributes.
PackrillArchiveItem itemFromMirror(const std::filesystem::path &file,
    const PackrillArchiveItem &original, const std::string &relativePath)
{
    const auto block = platform::getExtendedAttribute(file, platform::kNuFXAttribute);
    // An EXPECT, since a fatal assertion cannot be used in a function that returns a value; a
    // missing block falls back to an empty one below.
    EXPECT_TRUE(block);
    PackrillArchiveItem item;
    item.setExtendedAttributes(block.value_or(std::vector<std::uint8_t> {}));
    item.setAttributes(original.attributes());
    // Set last, so the path within the mirror decides the name whatever the block and the
    // attributes brought along.
    item.fileName = relativePath;
    return item;
}

// Lays down one mirror file: data first, since attributes need an existing file, then the
// attributes. A fatal failure in here returns from this helper only, and the calling test carries
// on.
void writeMirrorFile(const std::filesystem::path &file, const PackrillArchiveItem &item,
    const std::vector<std::uint8_t> &data, const std::optional<std::vector<std::uint8_t>> &rsrc)
{
    writeFile(file, data);
    const auto block = item.extendedAttributes();
    ASSERT_TRUE(platform::setExtendedAttribute(file, platform::kNuFXAttribute, block));
    // Without a resource fork no attribute is written at all, so that the record can come back
    // with none instead of an empty one.
    if (rsrc) {
        ASSERT_TRUE(platform::setExtendedAttribute(file, platform::kResourceForkAttribute, *rsrc));
    }
    if (const auto whole = item.overflowOptionList()) {
        ASSERT_TRUE(platform::setExtendedAttribute(file, core::kOptionListAttribute, *whole));
    }
}

TEST(MirrorAdd, FilesComeBackWithForksAndWholeOptionLists)
{
    TempDir dir;
    const auto mirror = dir / "mirror";
    // Creates the mirror and the subfolder in one go; "FOLDER/BOTH" could not be written without
    // it.
    std::filesystem::create_directories(mirror / "FOLDER");

    struct Case {
        std::string path;
        PackrillArchiveItem item;
        std::vector<std::uint8_t> data;
        std::optional<std::vector<std::uint8_t>> rsrc;
    };
    PackrillArchiveItem longList = fileItem("", ':', 0xB3, 0xDB07);
    // The size must agree with the 60 bytes of data set on the next line.
    longList.optionListSize = 60;
    longList.optionListData = optionList(60);
    // The 8 is the block count and matches the 8 * 512 bytes of data in the "DISK" case; storage
    // type 512 is the block size.
    PackrillArchiveItem disk = fileItem("", ':', 0, 8);
    disk.storageType = 512;
    const std::vector<Case> cases = {
        { "FOLDER/BOTH", longList, textBytes(900, 1),
            noiseBytes(1 << 20, 2) }, // a 1 MB resource fork
        { "EMPTY", fileItem("", ':', 0x04, 0), {}, std::nullopt },
        { "RSRC.ONLY", fileItem("", ':', 0xC7, 0), {}, textBytes(300, 3) },
        { "DISK", disk, textBytes(8 * 512, 4), std::nullopt },
    };
    for (const Case &c : cases)
        writeMirrorFile(mirror / c.path, c.item, c.data, c.rsrc);

    const std::string path = (dir / "saved.shk").string();
    Error error;
    {
        auto handle = PackrillArchive::create(path, &error);
        ASSERT_TRUE(handle) << error.message();
        ASSERT_TRUE(handle->setCompression(3, &error));
        for (const Case &c : cases) {
            // The item is rebuilt from what the mirror file carries, with the case supplying the
            // host attributes, so a loss in the attribute round trip shows up in the comparison.
            const PackrillArchiveItem item = itemFromMirror(mirror / c.path, c.item, c.path);
            ASSERT_TRUE(handle->addItem(item, mirror / c.path, &error))
                << c.path << ": " << error.message();
        }
        // The records must be written out, and the handle gone at the end of this block, before
        // the archive is opened again.
        ASSERT_TRUE(handle->flush(&error)) << error.message();
    }
    auto reread = PackrillArchive::openReadOnly(path, &error);
    ASSERT_TRUE(reread) << error.message();
    ASSERT_TRUE(reread->readArchive(&error));
    const auto items = reread->items(&error);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const PackrillArchiveItem &got = (*items)[i];
        SCOPED_TRACE(c.path);
        std::string stored = c.path;
        // The items use ":" as separator, so "FOLDER/BOTH" is expected back as "FOLDER:BOTH".
        std::replace(stored.begin(), stored.end(), '/', ':');
        EXPECT_EQ(got.fileName, stored);
        EXPECT_EQ(got.fileType, c.item.fileType);
        EXPECT_EQ(got.auxType, c.item.auxType);
        EXPECT_EQ(got.optionListData, c.item.optionListData);
        EXPECT_EQ(got.isDisk, c.item.storageType == 512);
        const auto data = reread->contentsOfDataForkForItem(got);
        // "EMPTY" and "RSRC.ONLY" have no data, so a missing data fork counts as an empty one. The
        // resource fork below is compared strictly, absent against absent.
        EXPECT_EQ(data.value_or(std::vector<std::uint8_t> {}), c.data);
        EXPECT_EQ(reread->contentsOfResourceForkForItem(got), c.rsrc);
    }
}

TEST(MirrorAdd, MissingFileIsAnError)
{
    TempDir dir;
    Error error;
    auto handle = PackrillArchive::create((dir / "a.shk").string(), &error);
    ASSERT_TRUE(handle) << error.message();
    // Nothing was ever written at "gone", so the add must be refused and must also leave a
    // description in the error.
    EXPECT_FALSE(handle->addItem(fileItem("GONE", ':', 4, 0), dir / "gone", &error));
    EXPECT_FALSE(error.description.empty());
}

} // namespace
} // namespace quillane::test
