// SPDX-License-Identifier: Apache-2.0
#include "EditFixtures.h"

#include "core/tree/NUTreeObject.h"
#include "document/edit/ArchiveEditor.h"

#include "core/convert/DateTime.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace quillane::test::edit {

// Makes files with chosen metadata for the edit tests and reads the results back, either through
// the attribute layer or by running nulib2. What makeFile stores from a FileSpec can be read again
// with contents, resourceForkOf and rawBlockOf. sampleBlock and blockArchiveTime share one layout
// rule, an 8-byte date record at offset 10. checkedByNulib yields the tree in which extractedText
// looks up names.
void makeFile(const fs::path &path, const FileSpec &spec)
{
    fs::create_directories(path.parent_path());
    {
        // The inner scope closes the stream, so the data is written out before any attribute is
        // set.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << spec.data;
    }
    if (spec.resourceFork) {
        // A failed ASSERT leaves only makeFile; the calling test runs on unless it checks for
        // fatal failures.
        ASSERT_TRUE(platform::setExtendedAttribute(
            path, platform::kResourceForkAttribute, *spec.resourceFork));
    }
    if (spec.block) {
        ASSERT_TRUE(platform::setExtendedAttribute(path, platform::kNuFXAttribute, *spec.block));
    }
    platform::FileAttributes attributes;
    attributes.hfsTypeCode = spec.typeCode;
    attributes.hfsCreatorCode = spec.creatorCode;
    attributes.modificationDate = spec.modificationDate;
    attributes.creationDate = spec.creationDate;
    attributes.permissions = spec.permissions;
    // Comes last because writing the content would change the modification date again.
    ASSERT_TRUE(platform::setFileAttributes(path, attributes));
}

std::string contents(const fs::path &path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file, so check
    // existence separately where that matters.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<Bytes> resourceForkOf(const fs::path &path)
{
    return platform::getExtendedAttribute(path, platform::kResourceForkAttribute);
}

std::optional<Bytes> rawBlockOf(const fs::path &path)
{
    return platform::getExtendedAttribute(path, platform::kNuFXAttribute);
}

document::edit::AttributeBlock sampleBlock()
{
    // Starts from all zeros, so bytes not set below, such as 1 and 19, stay 0.
    document::edit::AttributeBlock block {};
    block[0] = 2; // DOS 3.3
    block[2] = 0x3A; // ":"
    block[4] = 0xC3;
    block[8] = 1; // seedling
    const auto when = core::UNIXTimeToDateTime(700000000);
    // The date fills bytes 10 to 17, just before the byte set at 18.
    std::memcpy(block.data() + 10, &when, 8);
    block[18] = 3;
    block[20] = 0xAA;
    block[21] = 0xBB;
    block[22] = 0xCC;
    return block;
}

std::int64_t blockArchiveTime(const document::edit::AttributeBlock &block)
{
    core::DateTimeRecord record;
    // Copied rather than cast, as offset 10 need not be aligned for the record type.
    std::memcpy(&record, block.data() + 10, 8);
    return core::DateTimeToUNIXTime(record);
}

core::NUTreeObject *childNamed(
    document::edit::ArchiveEditor &editor, core::NUTreeObject *folder, const std::string &name)
{
    for (std::size_t i = 0; i < editor.childCount(folder); ++i) {
        // Compares the exact name and returns the first match; deeper levels are not searched.
        if (editor.childAt(folder, i)->fileName() == name)
            return editor.childAt(folder, i);
    }
    return nullptr;
}

std::optional<ExtractedTree> checkedByNulib(const fs::path &archive)
{
    for (const char *option : { "-v", "-i" }) {
        // EXPECT, because ASSERT cannot be used in a function that returns a value; extraction is
        // therefore tried even after a failed check.
        const auto checked = test::run({ "nulib2", option, archive.string() });
        EXPECT_EQ(checked.exitCode, 0) << option << ": " << checked.out << checked.err;
    }
    std::string why;
    auto tree = test::nulibExtractTree(archive, &why);
    EXPECT_TRUE(tree) << why;
    return tree;
}

std::string extractedText(const ExtractedTree &tree, const std::string &name)
{
    const auto found = tree.find(name);
    // A file extracted with no bytes gives an empty string, so it can be told apart from one that
    // is absent.
    return found == tree.end() ? std::string("(missing)")
                               : std::string(found->second.begin(), found->second.end());
}

} // namespace quillane::test::edit
