// SPDX-License-Identifier: Apache-2.0
#include "platform/FileAttributes.h"
#include "platform/StorageFixture.h"
#include "platform/xattr/AppleDouble.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>

using namespace quillane;
using namespace quillane::platform;
using quillane::test::StorageTest;

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Stores type and creator codes, dates and permissions on files, folders and links, and checks
// what comes back. A test creates its items in the fixture's dir, writes through setFileAttributes
// or a lower layer, and reads back through fileAttributes, sometimes also looking at the raw
// Finder info or the companion underneath. A zero date or permission in FileAttributes means
// "leave as it is", which lets a test write one thing without disturbing the rest. The suite runs
// once per storage, so expectations have to hold with native attributes and with companions alike.
class FileAttributesTest : public StorageTest { };

// Both codes share one 32-byte value with foreign bytes, so setting them has to read the value,
// change its first 8 bytes and write it back whole. The type 0x70062000 must be stored as 70 06 20
// 00 whatever the byte order of the machine.
TEST_P(FileAttributesTest, TypeAndCreatorAreFinderInfoBytes0To7BigEndian)
{
    const auto file = dir / "FILE";
    writeText(file, "12345");
    // Bytes 8-31 of existing Finder info belong to others and are kept.
    Bytes info = pattern(32, 1);
    ASSERT_TRUE(setExtendedAttribute(file, kFinderInfoAttribute, info));

    auto attributes = fileAttributes(file);
    ASSERT_TRUE(attributes);
    attributes->hfsTypeCode = 0x70062000; // 'p', $06, $2000
    attributes->hfsCreatorCode = 0x70646F73; // 'pdos'
    ASSERT_TRUE(setFileAttributes(file, *attributes));

    const auto stored = getExtendedAttribute(file, kFinderInfoAttribute);
    ASSERT_TRUE(stored);
    // Asserted, not just expected: the slices below step 8 bytes into the vector and would run
    // past the end of a shorter one.
    ASSERT_EQ(stored->size(), 32u);
    EXPECT_EQ(Bytes(stored->begin(), stored->begin() + 8),
        (Bytes { 0x70, 0x06, 0x20, 0x00, 'p', 'd', 'o', 's' }));
    EXPECT_EQ(Bytes(stored->begin() + 8, stored->end()), Bytes(info.begin() + 8, info.end()));

    const auto back = fileAttributes(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->hfsTypeCode, 0x70062000u);
    EXPECT_EQ(back->hfsCreatorCode, 0x70646F73u);
    EXPECT_EQ(back->size, 5u);
    EXPECT_FALSE(back->isDirectory);
}

TEST_P(FileAttributesTest, NoCodesAddNoFinderInfo)
{
    const auto file = dir / "PLAIN";
    writeText(file, "");
    auto attributes = fileAttributes(file);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->hfsTypeCode, 0u);
    EXPECT_EQ(attributes->hfsCreatorCode, 0u);
    // Reading a new file reports a creation date even though none was kept. Passing it back would
    // store it, and on a storage without native attributes that needs a companion; zero leaves it
    // out.
    attributes->creationDate = 0;
    ASSERT_TRUE(setFileAttributes(file, *attributes));
    EXPECT_FALSE(getExtendedAttribute(file, kFinderInfoAttribute));
    EXPECT_FALSE(fs::exists(dir / "._PLAIN"));
}

TEST_P(FileAttributesTest, DatesAndPermissionsRoundTrip)
{
    struct Case {
        std::int64_t creation, modification;
        std::uint32_t permissions;
    };
    // The dates lie on both sides of 1970, and 2208988799 is above 2147483647, so neither an
    // unsigned nor a 32-bit signed value could carry them all.
    const Case cases[] = {
        { 946684800, 1704067200, 0644 }, // 2000 and 2024
        { -946771200, 2208988799, 0600 }, // 1940 and the end of 2039
        { 1704067200, 946684800, 0755 }, // created after it was modified
        { 1, 2, 0400 }, // read-only, set after the attributes
    };
    int n = 0;
    for (const auto &c : cases) {
        const auto file = dir / ("FILE" + std::to_string(n++));
        writeText(file, "x");
        FileAttributes attributes;
        attributes.hfsTypeCode = 0x54455854;
        attributes.hfsCreatorCode = 0x70646F73;
        attributes.creationDate = c.creation;
        attributes.modificationDate = c.modification;
        attributes.permissions = c.permissions;
        Error error;
        ASSERT_TRUE(setFileAttributes(file, attributes, &error)) << error.message();
        const auto back = fileAttributes(file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->creationDate, c.creation);
        EXPECT_EQ(back->modificationDate, c.modification);
        EXPECT_EQ(back->permissions, c.permissions);
        EXPECT_EQ(back->hfsTypeCode, 0x54455854u);
        ::chmod(file.c_str(), 0600);
    }
}

TEST_P(FileAttributesTest, ZeroLeavesDatesAndPermissionsAlone)
{
    const auto file = dir / "FILE";
    writeText(file, "");
    FileAttributes first;
    first.creationDate = 1000000000;
    first.modificationDate = 1100000000;
    first.permissions = 0640;
    ASSERT_TRUE(setFileAttributes(file, first));
    // The dates and permissions stay at their defaults here, so this also relies on a fresh
    // FileAttributes holding zero in them.
    FileAttributes codesOnly;
    codesOnly.hfsTypeCode = 0x42494E41;
    ASSERT_TRUE(setFileAttributes(file, codesOnly));
    const auto back = fileAttributes(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->creationDate, 1000000000);
    EXPECT_EQ(back->modificationDate, 1100000000);
    EXPECT_EQ(back->permissions, 0640u);
    EXPECT_EQ(back->hfsTypeCode, 0x42494E41u);
}

TEST_P(FileAttributesTest, CreationDateFallsBackToCompanionDatesThenBirthTime)
{
    const auto file = dir / "FILE";
    const std::int64_t before = std::time(nullptr);
    writeText(file, "");
    const std::int64_t after = std::time(nullptr);

    // No kept date: the birth time where the kernel reports one, else the modification time;
    // both lie around the moment the file was made.
    const auto born = creationDate(file);
    ASSERT_TRUE(born);
    // A second of slack on each side, because the clock behind file times need not agree exactly
    // with std::time.
    EXPECT_GE(*born, before - 1);
    EXPECT_LE(*born, after + 1);

    // Another tool's companion with a file dates entry: 2024-01-01 UTC.
    AppleDouble theirs;
    // The entry opens with the creation date, in seconds from the start of 2000: 0x2D24BD00 is
    // 757382400, and adding 946684800 gives the 1704067200 expected below.
    theirs.setEntry(AppleDouble::kFileDatesEntry,
        { 0x2D, 0x24, 0xBD, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0 });
    ASSERT_TRUE(writeCompanion(file, theirs));
    EXPECT_EQ(creationDate(file), 1704067200);

    // The kept date wins.
    ASSERT_TRUE(setCreationDate(file, -5));
    // Five seconds before 1970: a negative number has to count as a date, not as a failure or as
    // "nothing kept".
    EXPECT_EQ(creationDate(file), -5);
}

TEST_P(FileAttributesTest, FoldersAndLinks)
{
    const auto folder = dir / "FOLDER";
    fs::create_directory(folder);
    const auto attributes = fileAttributes(folder);
    ASSERT_TRUE(attributes);
    EXPECT_TRUE(attributes->isDirectory);

    // A link is described, not its target.
    writeText(dir / "TARGET", "0123456789");
    fs::create_symlink("TARGET", dir / "LINK");
    FileAttributes codes;
    codes.hfsTypeCode = 0x54455854;
    codes.modificationDate = 1500000000;
    codes.permissions = 0600; // not applicable to a link, and not passed on to the target
    const auto targetBefore = fileAttributes(dir / "TARGET");
    Error error;
    // Linux refuses user attributes on a symbolic link itself, so the type code has to be kept
    // outside the link on every storage, and must not slip through to the target instead.
    ASSERT_TRUE(setFileAttributes(dir / "LINK", codes, &error)) << error.message();
    const auto link = fileAttributes(dir / "LINK");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->hfsTypeCode, 0x54455854u);
    EXPECT_EQ(link->modificationDate, 1500000000);
    // "TARGET" has 6 letters while the file it names holds 10 bytes, so following the link would
    // show up as 10.
    EXPECT_EQ(link->size, 6u) << "the length of the link text";
    const auto target = fileAttributes(dir / "TARGET");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->hfsTypeCode, 0u);
    EXPECT_EQ(target->modificationDate, targetBefore->modificationDate);
    EXPECT_EQ(target->permissions, targetBefore->permissions);
}

TEST_P(FileAttributesTest, MissingFileIsAnError)
{
    Error error;
    EXPECT_FALSE(fileAttributes(dir / "GONE", &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_EQ(error.description, "The file \u201CGONE\u201D doesn\u2019t exist.");
    // A fresh Error, so that the code checked below cannot be left over from the read above.
    Error setError;
    EXPECT_FALSE(
        setFileAttributes(dir / "GONE", FileAttributes { 1, 2, 3, 4, 0644, 0, false }, &setError));
    EXPECT_EQ(setError.code, ENOENT);
    // A companion written before the file was found missing would stay behind as an orphan.
    EXPECT_FALSE(fs::exists(dir / "._GONE"));
}

// Runs each TEST_P above once per entry of kStorages, with names ending in the storage, such as
// MissingFileIsAnError/native. Where the machine has no folder for a storage, SetUp skips the
// test.
INSTANTIATE_TEST_SUITE_P(Storages, FileAttributesTest, testing::ValuesIn(quillane::test::kStorages),
    quillane::test::storageName);

} // namespace
