// SPDX-License-Identifier: Apache-2.0
#include "platform/FileOperations.h"
#include "platform/FileAttributes.h"
#include "platform/StorageFixture.h"
#include "platform/xattr/AppleDouble.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillane;
using namespace quillane::platform;
using quillane::test::StorageTest;

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Copies, moves and removes files, folders and links, and checks that data, extended attributes,
// codes, dates and permissions go along and that refused operations change nothing. The helpers
// come in pairs: makeRichFile and makeTree build items whose content follows from a seed, and
// expectRichFile and expectTree work out the same content again, so a test needs only the path and
// the seed to verify a result. Seeds and fork sizes therefore have to match between the two
// halves. Some tests flip the switch for native attributes midway to act as a file system that
// refuses them; TearDown switches it back.
class FileOperations : public StorageTest {
protected:
    // A file with every kind of metadata, all derived from the seed.
    void makeRichFile(const fs::path &path, unsigned seed, std::size_t forkSize = 3000)
    {
        writeText(path, "data of " + std::to_string(seed));
        ASSERT_TRUE(setExtendedAttribute(path, kResourceForkAttribute, pattern(forkSize, seed)));
        // The offset keeps the two values distinct: with the same seed, these 64 bytes would equal
        // the start of the fork, and a mix-up of the two could pass unnoticed.
        ASSERT_TRUE(setExtendedAttribute(path, kNuFXAttribute, pattern(64, seed + 1000)));
        FileAttributes attributes;
        attributes.hfsTypeCode = 0x70000000 + seed;
        attributes.hfsCreatorCode = 0x70646F73;
        attributes.creationDate = 800000000 + seed;
        attributes.modificationDate = 900000000 + seed;
        attributes.permissions = 0640;
        Error error;
        // Set last, because writing the data above moves the modification date to the present.
        ASSERT_TRUE(setFileAttributes(path, attributes, &error)) << error.message();
    }

    void expectRichFile(const fs::path &path, unsigned seed, std::size_t forkSize = 3000)
    {
        // Names the path in each failure below, since expectTree calls this for several files in a
        // row.
        SCOPED_TRACE(path.string());
        EXPECT_EQ(readText(path), "data of " + std::to_string(seed));
        EXPECT_EQ(getExtendedAttribute(path, kResourceForkAttribute), pattern(forkSize, seed));
        EXPECT_EQ(getExtendedAttribute(path, kNuFXAttribute), pattern(64, seed + 1000));
        const auto attributes = fileAttributes(path);
        // A failed assertion returns from this helper only; the calling test carries on with its
        // next line.
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->hfsTypeCode, 0x70000000 + seed);
        EXPECT_EQ(attributes->hfsCreatorCode, 0x70646F73u);
        EXPECT_EQ(attributes->creationDate, 800000000 + seed);
        EXPECT_EQ(attributes->modificationDate, 900000000 + seed);
        EXPECT_EQ(attributes->permissions, 0640u);
    }

    // SRC/A, SRC/SUB/B, SRC/SUB/DEEP/C, an empty folder, a folder with attributes of its own,
    // a link and a companion whose file is gone.
    void makeTree(const fs::path &root)
    {
        fs::create_directories(root / "SUB" / "DEEP");
        fs::create_directories(root / "EMPTY");
        makeRichFile(root / "A", 1);
        // At 1 MiB this fork is far above the 64 KiB that Linux allows for one attribute value, so
        // it cannot be stored as a single native attribute.
        makeRichFile(root / "SUB" / "B", 2, 1 << 20);
        makeRichFile(root / "SUB" / "DEEP" / "C", 3);
        ASSERT_TRUE(setExtendedAttribute(root / "SUB", kNuFXAttribute, pattern(64, 77)));
        // The link text is relative, so in a copied or moved tree it points at that tree's own A.
        fs::create_symlink("A", root / "LINK");
        writeText(root / "._ORPHAN", "stray companion");
        FileAttributes dated;
        dated.modificationDate = 700000000;
        // Done after C is in place: creating files in a folder changes its modification date,
        // which would overwrite the one set here.
        ASSERT_TRUE(setFileAttributes(root / "SUB" / "DEEP", dated));
    }

    void expectTree(const fs::path &root)
    {
        expectRichFile(root / "A", 1);
        expectRichFile(root / "SUB" / "B", 2, 1 << 20);
        expectRichFile(root / "SUB" / "DEEP" / "C", 3);
        EXPECT_TRUE(fs::is_directory(root / "EMPTY"));
        EXPECT_EQ(getExtendedAttribute(root / "SUB", kNuFXAttribute), pattern(64, 77));
        ASSERT_TRUE(fs::is_symlink(root / "LINK"));
        // Compares the link text itself, so a link rewritten to an absolute path fails even if it
        // leads to the right file.
        EXPECT_EQ(fs::read_symlink(root / "LINK"), "A");
        EXPECT_EQ(readText(root / "._ORPHAN"), "stray companion");
        // Holds only if the folder's date is applied after its contents have been written, not
        // when the folder is created.
        EXPECT_EQ(fileAttributes(root / "SUB" / "DEEP")->modificationDate, 700000000);
    }
};

TEST_P(FileOperations, CopyFileCarriesEverything)
{
    makeRichFile(dir / "FROM", 5, 1 << 20);
    Error error;
    ASSERT_TRUE(copyItem(dir / "FROM", dir / "TO", &error)) << error.message();
    expectRichFile(dir / "TO", 5, 1 << 20);
    // The source is checked too, as a copy must leave its data, metadata and dates untouched.
    expectRichFile(dir / "FROM", 5, 1 << 20);
    EXPECT_TRUE(fs::exists(dir / "._TO"));
}

TEST_P(FileOperations, CopyNestedFolderCarriesEverything)
{
    makeTree(dir / "SRC");
    Error error;
    ASSERT_TRUE(copyItem(dir / "SRC", dir / "DST", &error)) << error.message();
    expectTree(dir / "DST");
    expectTree(dir / "SRC");
}

TEST_P(FileOperations, MoveFileAndFolderCarryEverything)
{
    makeRichFile(dir / "FILE", 8);
    fs::create_directory(dir / "ELSEWHERE");
    Error error;
    ASSERT_TRUE(moveItem(dir / "FILE", dir / "ELSEWHERE" / "RENAMED", &error)) << error.message();
    expectRichFile(dir / "ELSEWHERE" / "RENAMED", 8);
    // symlink_status looks at the name itself, so a link left there with a missing target would
    // still count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "FILE")));
    EXPECT_FALSE(fs::exists(dir / "._FILE")) << "the companion moves with its file";

    makeTree(dir / "SRC");
    // Where this is kept in a companion, that is ._SRC, which lies next to the folder and not
    // inside it. Moving the folder alone would leave it behind.
    ASSERT_TRUE(setExtendedAttribute(dir / "SRC", kFinderInfoAttribute, pattern(32, 4)));
    ASSERT_TRUE(moveItem(dir / "SRC", dir / "ELSEWHERE" / "DST", &error)) << error.message();
    expectTree(dir / "ELSEWHERE" / "DST");
    EXPECT_EQ(
        getExtendedAttribute(dir / "ELSEWHERE" / "DST", kFinderInfoAttribute), pattern(32, 4));
    EXPECT_FALSE(fs::exists(dir / "SRC"));
    EXPECT_FALSE(fs::exists(dir / "._SRC"));
}

TEST_P(FileOperations, RemoveTakesTheCompanionAlong)
{
    makeRichFile(dir / "FILE", 1);
    makeTree(dir / "TREE");
    // Gives the folder a value of its own, whose companion would be ._TREE beside it; deleting the
    // tree's contents does not reach that.
    ASSERT_TRUE(setExtendedAttribute(dir / "TREE", kResourceForkAttribute, pattern(10, 1)));
    Error error;
    ASSERT_TRUE(removeItem(dir / "FILE", &error)) << error.message();
    ASSERT_TRUE(removeItem(dir / "TREE", &error)) << error.message();
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing left, companions included";
}

TEST_P(FileOperations, LinksAreCopiedMovedAndRemovedAsLinks)
{
    makeRichFile(dir / "TARGET", 1);
    fs::create_symlink("TARGET", dir / "LINK");
    // Linux keeps no user attributes on a symbolic link, so this value has to live outside the
    // link and be carried along separately by copy, move and remove.
    ASSERT_TRUE(setExtendedAttribute(dir / "LINK", kNuFXAttribute, pattern(64, 9)));
    ASSERT_TRUE(copyItem(dir / "LINK", dir / "COPY"));
    EXPECT_TRUE(fs::is_symlink(dir / "COPY"));
    EXPECT_EQ(getExtendedAttribute(dir / "COPY", kNuFXAttribute), pattern(64, 9));
    ASSERT_TRUE(moveItem(dir / "COPY", dir / "MOVED"));
    EXPECT_TRUE(fs::is_symlink(dir / "MOVED"));
    EXPECT_EQ(getExtendedAttribute(dir / "MOVED", kNuFXAttribute), pattern(64, 9));
    ASSERT_TRUE(removeItem(dir / "MOVED"));
    ASSERT_TRUE(removeItem(dir / "LINK"));
    // Had any of the calls followed the link, the target would be changed or gone by now.
    expectRichFile(dir / "TARGET", 1);
    EXPECT_EQ(fs::directory_iterator(dir) == fs::directory_iterator(), false);
    int left = 0;
    // Counts every name left in the folder, so a forgotten ._LINK, ._COPY or ._MOVED would raise
    // the total to 3 or more.
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir))
        ++left;
    EXPECT_EQ(left, 2) << "TARGET and its companion";
}

TEST_P(FileOperations, ExistingDestinationIsNeverReplaced)
{
    makeRichFile(dir / "FROM", 1);
    makeRichFile(dir / "TO", 2);
    Error error;
    EXPECT_FALSE(copyItem(dir / "FROM", dir / "TO", &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(error.description,
        "\u201CTO\u201D couldn\u2019t be copied because an item with the same name already "
        "exists.");
    EXPECT_FALSE(moveItem(dir / "FROM", dir / "TO", &error));
    EXPECT_EQ(error.code, EEXIST);
    // Checks the metadata as well as the data: the refusal has to come before the companion of TO
    // is touched, not just before its contents are.
    expectRichFile(dir / "TO", 2);
    expectRichFile(dir / "FROM", 1);
}

TEST_P(FileOperations, StaleCompanionUnderTheNewNameIsDropped)
{
    // A leftover ._NAME must not lend its fork to a plain file that arrives under NAME.
    writeText(dir / "PLAIN", "plain");
    AppleDouble stale;
    stale.setEntry(AppleDouble::kResourceForkEntry, Bytes(100, 0xEE));
    // The companions are written while no file of that name exists, so the destinations count as
    // free and the operations below must go ahead.
    ASSERT_TRUE(writeCompanion(dir / "COPY", stale));
    ASSERT_TRUE(writeCompanion(dir / "MOVED", stale));
    // The copy comes first because the move further down takes PLAIN away.
    ASSERT_TRUE(copyItem(dir / "PLAIN", dir / "COPY"));
    EXPECT_FALSE(getExtendedAttribute(dir / "COPY", kResourceForkAttribute));
    ASSERT_TRUE(moveItem(dir / "PLAIN", dir / "MOVED"));
    EXPECT_FALSE(getExtendedAttribute(dir / "MOVED", kResourceForkAttribute));
    EXPECT_FALSE(fs::exists(dir / "._COPY"));
    EXPECT_FALSE(fs::exists(dir / "._MOVED"));
}

TEST_P(FileOperations, FolderIsNotCopiedIntoItself)
{
    makeTree(dir / "SRC");
    Error error;
    // The destination lies two levels inside the source, so a copy that went ahead would meet its
    // own output while walking the tree.
    EXPECT_FALSE(copyItem(dir / "SRC", dir / "SRC" / "SUB" / "AGAIN", &error));
    EXPECT_EQ(error.code, EINVAL);
    // The refusal has to precede the creation of the destination folder, or an empty AGAIN would
    // remain in the source.
    EXPECT_FALSE(fs::exists(dir / "SRC" / "SUB" / "AGAIN"));
    EXPECT_FALSE(moveItem(dir / "SRC", dir / "SRC" / "SUB" / "AGAIN", &error));
    expectTree(dir / "SRC");
}

TEST_P(FileOperations, MissingSourceIsAnErrorWithItsName)
{
    // One Error per call, so that each operation has to fill in its own. Copy and move must name
    // the source, not the destination TO.
    Error copy, move, remove;
    EXPECT_FALSE(copyItem(dir / "GONE", dir / "TO", &copy));
    EXPECT_FALSE(moveItem(dir / "GONE", dir / "TO", &move));
    EXPECT_FALSE(removeItem(dir / "GONE", &remove));
    for (const Error *error : { &copy, &move, &remove }) {
        EXPECT_EQ(error->code, ENOENT);
        EXPECT_EQ(error->description, "The file \u201CGONE\u201D doesn\u2019t exist.");
    }
    // A failed copy or move must not leave a started TO or a companion behind.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_P(FileOperations, CopyIntoAFileSystemThatRefusesUserAttributes)
{
    if (!nativeWorks())
        GTEST_SKIP() << "the source cannot be written natively here";
    makeRichFile(dir / "FROM", 4);
    ASSERT_TRUE(setExtendedAttribute(dir / "FROM", "org.example.Note", pattern(20, 6)));
    // From here on every write behaves as on a file system without user attributes.
    setNativeAttributesDisabled(true);
    Error error;
    ASSERT_TRUE(copyItem(dir / "FROM", dir / "TO", &error)) << error.message();
    expectRichFile(dir / "TO", 4);
    EXPECT_EQ(getExtendedAttribute(dir / "TO", "org.example.Note"), pattern(20, 6));
    const auto companion = readCompanion(dir / "TO");
    ASSERT_TRUE(companion);
    // The block was made with seed 4 + 1000. Reading the companion directly shows where the value
    // went, which getExtendedAttribute alone would not tell.
    EXPECT_EQ(companion->attribute(kNuFXAttribute), pattern(64, 1004));
    // A size of 0 asks only for the length, and -1 means there is no such attribute: the value
    // must not be stored natively as well.
    EXPECT_EQ(::lgetxattr((dir / "TO").c_str(), "user.com.apple.NuFX", nullptr, 0), -1);

    // Finder info of the wrong size, left by another tool, does not stop the copy.
    setNativeAttributesDisabled(false);
    writeText(dir / "ODD", "odd");
    const Bytes odd = pattern(20, 8);
    // Calls the kernel directly to plant a 20-byte value, as the layer has no part in what another
    // tool writes.
    ASSERT_EQ(
        ::lsetxattr((dir / "ODD").c_str(), "user.com.apple.FinderInfo", odd.data(), odd.size(), 0),
        0);
    setNativeAttributesDisabled(true);
    ASSERT_TRUE(copyItem(dir / "ODD", dir / "ODD COPY", &error)) << error.message();
    Bytes padded = odd;
    // Finder info is 32 bytes long, so the 20 bytes are kept and 12 zeros follow.
    padded.resize(32, 0);
    EXPECT_EQ(getExtendedAttribute(dir / "ODD COPY", kFinderInfoAttribute), padded);
}

TEST_P(FileOperations, CopyOfAFileWhoseValuesWereWrittenTogether)
{
    // A work-mirror file: its small attributes share one native attribute. A copy keeps them
    // together where it can, and spreads them out by name where the destination refuses.
    const auto from = dir / "FROM";
    writeText(from, "packed");
    FileAttributes attributes;
    attributes.hfsTypeCode = 0x54455854;
    attributes.hfsCreatorCode = 0x70646F73;
    attributes.creationDate = 800000123;
    attributes.modificationDate = 900000123;
    attributes.permissions = 0640;
    const Bytes block = pattern(64, 5), note = pattern(12, 6);
    const NamedAttributeValue more[] = { { kNuFXAttribute, block }, { "org.example.Note", note } };
    Error error;
    ASSERT_TRUE(setAttributesOfNewFile(from, attributes, more, &error)) << error.message();
    const bool native = nativeWorks();
    // Always holds the plain copy; the refused one joins it only where the source has native
    // attributes to spread out.
    std::vector<fs::path> copies { dir / "COPY" };
    ASSERT_TRUE(copyItem(from, copies.back(), &error)) << error.message();
    if (native) {
        // Compares the shared attribute byte for byte, read past the layer, so values split up by
        // name in the copy would fail here.
        EXPECT_EQ(rawNative(copies.back(), "user.org.quillane.Packed"),
            rawNative(from, "user.org.quillane.Packed"));
        setNativeAttributesDisabled(true);
        copies.push_back(dir / "REFUSED");
        ASSERT_TRUE(copyItem(from, copies.back(), &error)) << error.message();
        setNativeAttributesDisabled(false);
        // Nothing packed may remain natively on this copy; its values must appear in the companion
        // under their own names instead.
        EXPECT_FALSE(rawNative(copies.back(), "user.org.quillane.Packed"));
        const auto companion = readCompanion(copies.back());
        ASSERT_TRUE(companion);
        EXPECT_EQ(companion->attribute(kNuFXAttribute), block);
        EXPECT_EQ(companion->attribute("org.example.Note"), note);
    }
    // Each round sets the native switch anew to suit its copy. The last setting stays on after the
    // loop until TearDown clears it.
    for (const auto &copy : copies) {
        SCOPED_TRACE(copy.string());
        // Each read as its file system would.
        setNativeAttributesDisabled(GetParam().companionOnly || copy.filename() == "REFUSED");
        EXPECT_EQ(readText(copy), "packed");
        EXPECT_EQ(getExtendedAttribute(copy, kNuFXAttribute), block);
        EXPECT_EQ(getExtendedAttribute(copy, "org.example.Note"), note);
        const auto copied = fileAttributes(copy);
        ASSERT_TRUE(copied);
        EXPECT_EQ(copied->hfsTypeCode, attributes.hfsTypeCode);
        EXPECT_EQ(copied->hfsCreatorCode, attributes.hfsCreatorCode);
        EXPECT_EQ(copied->creationDate, attributes.creationDate);
        EXPECT_EQ(copied->modificationDate, attributes.modificationDate);
        EXPECT_EQ(copied->permissions, 0640u);
    }
}

TEST_P(FileOperations, MoveAcrossFileSystems)
{
    int tried = 0;
    for (const auto base : { quillane::test::Base::Temp, quillane::test::Base::Tmpfs,
             quillane::test::Base::NoXattr }) {
        // Empty when this machine lacks the folder, in which case the base is passed over like the
        // one the test already runs on.
        const auto other = quillane::test::baseFolder(base);
        if (base == GetParam().base || other.empty())
            continue;
        SCOPED_TRACE(other.string());
        ++tried;
        // Lies outside dir, so TearDown will not clear it away. Borrowing dir's random name keeps
        // runs apart.
        const auto there = other / ("quillane-move-" + dir.filename().string());
        // Built anew in each round, since a successful move has taken SRC away.
        makeTree(dir / "SRC");
        Error error;
        // A rename cannot cross file systems, so the move has to copy the tree and then delete the
        // source. The result is kept and asserted only after the cleanup, because a failing ASSERT
        // returns at once and would leave the copy behind.
        const bool moved = moveItem(dir / "SRC", there, &error);
        if (moved)
            expectTree(there);
        fs::remove_all(there);
        // The companion sits beside the moved folder, so remove_all above does not reach it.
        // Removing a name that does not exist is no error.
        fs::remove(companionPath(there));
        ASSERT_TRUE(moved) << error.message();
        EXPECT_FALSE(fs::exists(dir / "SRC"));
    }
    // Reports a skip, so a machine with a single file system does not show a pass for a move that
    // never ran.
    if (tried == 0)
        GTEST_SKIP() << "no second file system here";
}

// Gives every TEST_P above one run per storage. The test below uses plain TEST, as it looks at
// names only and needs no folder.
INSTANTIATE_TEST_SUITE_P(Storages, FileOperations, testing::ValuesIn(quillane::test::kStorages),
    quillane::test::storageName);

TEST(FileOperationsNames, HiddenNamesAreNeverEntries)
{
    // Pairs a name with the expected answer. A dot inside the name, as in A.TXT, is fine; a
    // leading dot or an empty name rules it out.
    const std::pair<const char *, bool> cases[] = {
        { "FILE", true },
        { "A.TXT", true },
        { "._FILE", false },
        { ".hidden", false },
        { ".", false },
        { "..", false },
        { "", false },
    };
    for (const auto &[name, entry] : cases)
        EXPECT_EQ(isEntryName(name), entry) << name;
}

} // namespace
