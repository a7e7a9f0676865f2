// SPDX-License-Identifier: Apache-2.0
#include "platform/xattr/ExtendedAttributes.h"
#include "platform/StorageFixture.h"
#include "platform/xattr/AppleDouble.h"
#include "platform/xattr/PackedAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using namespace quillane;
using namespace quillane::platform;
using quillane::test::StorageTest;

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Checks that extended attributes read back the same wherever they are kept: natively in the file
// system, packed together in one native attribute, or in an AppleDouble companion named "._" plus
// the file's name. Each TEST_P runs once for every storage in kStorages, in the fixture's own
// folder. Values go in and out through the public calls, while rawNative and readCompanion look
// behind them to see which place holds a value. Where the place depends on the storage,
// nativeWorks() selects what to expect.
class ExtendedAttributes : public StorageTest { };

struct AttributeCase {
    const char *name;
    // Length of the first value; the test replaces it with one half as long, except for the Finder
    // info.
    std::size_t size;
};

const AttributeCase kAttributes[] = {
    { kFinderInfoAttribute, 32 }, { kNuFXAttribute, 64 }, { kResourceForkAttribute, 1 << 20 },
    { kResourceForkAttribute, 0 }, // an empty fork is still a fork
    { kCreationDateAttribute, 8 }, { "org.example.Note", 100 },
    { "org.example.Large", 200000 }, // more than ext4 keeps natively
};

TEST_P(ExtendedAttributes, SetGetRemoveEachAttribute)
{
    const auto file = dir / "FILE";
    writeText(file, "data fork");
    // Every value gets a seed of its own, so the replacement is not made from the same seed as the
    // value it replaces.
    unsigned seed = 1;
    for (const auto &c : kAttributes) {
        SCOPED_TRACE(testing::Message() << c.name << " of " << c.size << " bytes");
        const Bytes value = pattern(c.size, seed++);
        Error error;
        ASSERT_TRUE(setExtendedAttribute(file, c.name, value, &error)) << error.message();
        EXPECT_EQ(getExtendedAttribute(file, c.name), value);
        // For the fork of 0 bytes this has to be a size of 0 and not an absent size: an empty
        // attribute exists and is listed.
        EXPECT_EQ(extendedAttributeSize(file, c.name), c.size);
        const auto names = listExtendedAttributes(file);
        EXPECT_NE(std::find(names.begin(), names.end(), c.name), names.end());

        // A second value replaces the first (the Finder info has one size only).
        const bool fixedSize = std::string_view(c.name) == kFinderInfoAttribute;
        // A shorter second value would show a tail left over from the first: 200000 bytes become
        // 100000, the 64-byte block becomes 32. An empty fork stays empty.
        const Bytes other = pattern(fixedSize ? c.size : c.size / 2, seed++);
        ASSERT_TRUE(setExtendedAttribute(file, c.name, other, &error)) << error.message();
        EXPECT_EQ(getExtendedAttribute(file, c.name), other);

        ASSERT_TRUE(removeExtendedAttribute(file, c.name, &error)) << error.message();
        EXPECT_FALSE(getExtendedAttribute(file, c.name, &error));
        // Reading and removing an absent attribute both report ENODATA, which tells it apart from
        // a missing file (ENOENT).
        EXPECT_EQ(error.code, ENODATA);
        EXPECT_FALSE(removeExtendedAttribute(file, c.name, &error)) << "nothing left to remove";
        EXPECT_EQ(error.code, ENODATA);
        EXPECT_NE(error.message().find("FILE"), std::string::npos) << error.message();
        EXPECT_EQ(readText(file), "data fork") << "the data fork is never touched";
        EXPECT_FALSE(fs::exists(dir / "._FILE")) << "an empty companion is removed";
    }
}

TEST_P(ExtendedAttributes, FinderInfoIs32Bytes)
{
    const auto file = dir / "FILE";
    writeText(file, "");
    // Both neighbours of 32 are tried, and 0, which is no way to remove the value. A refused value
    // must leave nothing behind, not even a new companion.
    for (const std::size_t size : { 0, 8, 31, 33, 64 }) {
        Error error;
        EXPECT_FALSE(setExtendedAttribute(file, kFinderInfoAttribute, pattern(size, 1), &error));
        EXPECT_EQ(error.code, EINVAL) << size;
    }
    EXPECT_FALSE(getExtendedAttribute(file, kFinderInfoAttribute));
    EXPECT_FALSE(fs::exists(dir / "._FILE"));
}

TEST_P(ExtendedAttributes, AttributesAreIndependent)
{
    const auto file = dir / "FILE";
    writeText(file, "");
    const Bytes fork = pattern(5000, 1), info = pattern(32, 2), block = pattern(64, 3);
    ASSERT_TRUE(setExtendedAttribute(file, kResourceForkAttribute, fork));
    ASSERT_TRUE(setExtendedAttribute(file, kFinderInfoAttribute, info));
    ASSERT_TRUE(setExtendedAttribute(file, kNuFXAttribute, block));
    auto names = listExtendedAttributes(file);
    // The listing promises no order, so it is sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (std::vector<std::string> {
            kFinderInfoAttribute, kNuFXAttribute, kResourceForkAttribute }));

    // Removing one keeps the others, and the companion while something is left in it.
    ASSERT_TRUE(removeExtendedAttribute(file, kResourceForkAttribute));
    EXPECT_EQ(getExtendedAttribute(file, kFinderInfoAttribute), info);
    EXPECT_EQ(getExtendedAttribute(file, kNuFXAttribute), block);
    // This holds on each storage: where the Finder info is native, the companion made for the fork
    // has a copy of it too, and that copy keeps the companion alive.
    EXPECT_TRUE(fs::exists(dir / "._FILE"));
    ASSERT_TRUE(removeExtendedAttribute(file, kFinderInfoAttribute));
    // Whether the companion still exists at this point depends on where the NuFX block is kept, so
    // only the value is checked.
    EXPECT_EQ(getExtendedAttribute(file, kNuFXAttribute), block);
    ASSERT_TRUE(removeExtendedAttribute(file, kNuFXAttribute));
    EXPECT_TRUE(listExtendedAttributes(file).empty());
    EXPECT_FALSE(fs::exists(dir / "._FILE"));
}

TEST_P(ExtendedAttributes, CompanionHoldsForkAndFinderInfoInAppleDoubleLayout)
{
    const auto file = dir / "PROGRAM";
    writeText(file, "");
    const Bytes fork = pattern(1 << 20, 7);
    Bytes info(32, 0);
    const char codes[] = "p\x06\x20\x00pdos";
    // The count is given as 8 because the text has a zero byte inside, where a copy that looks for
    // the terminator would stop.
    std::copy(codes, codes + 8, info.begin());
    // A last byte that is not zero shows whether all 32 bytes arrive.
    info[31] = 0x5A;
    // The fork goes first and makes the companion, so setting the Finder info afterwards has to
    // update a companion that already exists.
    ASSERT_TRUE(setExtendedAttribute(file, kResourceForkAttribute, fork));
    ASSERT_TRUE(setExtendedAttribute(file, kFinderInfoAttribute, info));

    // The file is decoded by hand here, so a mistake shared by AppleDouble's reader and writer
    // cannot hide itself.
    const Bytes raw = readBytes(dir / "._PROGRAM");
    ASSERT_GE(raw.size(), 26u);
    const auto be32 = [&raw](std::size_t at) {
        return (std::uint32_t(raw[at]) << 24) | (std::uint32_t(raw[at + 1]) << 16)
            | (std::uint32_t(raw[at + 2]) << 8) | raw[at + 3];
    };
    EXPECT_EQ(be32(0), 0x00051607u);
    EXPECT_EQ(be32(4), 0x00020000u);
    const std::size_t count = (raw[24] << 8) | raw[25];
    // Optional, so that a missing entry is not taken for an empty one.
    std::optional<Bytes> entry2, entry9;
    for (std::size_t i = 0; i < count; ++i) {
        // Descriptors of 12 bytes follow the 26-byte header: the first is at 26, the second at 38.
        // Each holds the id, then the offset at + 4 and the length at + 8.
        const std::size_t at = 26 + 12 * i;
        const Bytes data(raw.begin() + be32(at + 4), raw.begin() + be32(at + 4) + be32(at + 8));
        if (be32(at) == 2)
            entry2 = data;
        if (be32(at) == 9)
            entry9 = data;
    }
    EXPECT_EQ(entry2, fork) << "entry 2 is the resource fork";
    EXPECT_EQ(entry9, info) << "entry 9 is the Finder info, also where it is kept natively";

    if (nativeWorks()) {
        // Linux keeps ordinary attributes in the "user." namespace, so the raw name has that
        // prefix while the public name does not.
        EXPECT_EQ(rawNative(file, "user.com.apple.FinderInfo"), info);
        EXPECT_FALSE(rawNative(file, "user.com.apple.ResourceFork")) << "forks never go native";
    }
}

TEST_P(ExtendedAttributes, CompanionOnlyWhereSomethingNeedsIt)
{
    const auto file = dir / "FILE";
    writeText(file, "");
    const Bytes info = pattern(32, 4);
    ASSERT_TRUE(setExtendedAttribute(file, kFinderInfoAttribute, info));
    EXPECT_EQ(getExtendedAttribute(file, kFinderInfoAttribute), info);
    // Comparing with !nativeWorks() checks both directions: a companion has to be there without
    // native attributes and must not be there with them.
    EXPECT_EQ(fs::exists(dir / "._FILE"), !nativeWorks())
        << "a Finder info kept natively needs no companion";
    // A fork written afterwards makes the companion, which then carries the Finder info too.
    const Bytes fork = pattern(700, 5);
    ASSERT_TRUE(setExtendedAttribute(file, kResourceForkAttribute, fork));
    const auto companion = readCompanion(file);
    ASSERT_TRUE(companion);
    ASSERT_TRUE(companion->entry(AppleDouble::kResourceForkEntry));
    EXPECT_EQ(*companion->entry(AppleDouble::kResourceForkEntry), fork);
    ASSERT_TRUE(companion->entry(AppleDouble::kFinderInfoEntry));
    // Only the first 32 bytes are compared, since the entry may be longer than the Finder info
    // itself.
    EXPECT_EQ(Bytes(companion->entry(AppleDouble::kFinderInfoEntry)->begin(),
                  companion->entry(AppleDouble::kFinderInfoEntry)->begin() + 32),
        info);
    EXPECT_EQ(getExtendedAttribute(file, kFinderInfoAttribute), info);
}

TEST_P(ExtendedAttributes, NuFXBlockIsNativeWhereTheFileSystemAllowsIt)
{
    const auto file = dir / "FILE";
    writeText(file, "");
    const Bytes block = pattern(64, 9);
    ASSERT_TRUE(setExtendedAttribute(file, kNuFXAttribute, block));
    if (nativeWorks()) {
        EXPECT_EQ(rawNative(file, "user.com.apple.NuFX"), block);
        EXPECT_FALSE(fs::exists(dir / "._FILE")) << "no companion for a native attribute";
    } else {
        // Without native attributes the block goes into the companion's attribute list, under its
        // public name without "user.".
        EXPECT_FALSE(rawNative(file, "user.com.apple.NuFX"));
        const auto companion = readCompanion(file);
        ASSERT_TRUE(companion);
        EXPECT_EQ(companion->attribute(kNuFXAttribute), block);
    }
}

TEST_P(ExtendedAttributes, OneValueWinsWhereverItWasKeptBefore)
{
    // A value written one way must not be shadowed later by a stale copy kept the other way.
    if (GetParam().companionOnly || !nativeWorks())
        GTEST_SKIP() << "needs a file system with user attributes";
    const auto file = dir / "FILE";
    writeText(file, "");
    // Stands for a companion made while the block could not be kept natively. The fork is there so
    // that the companion has to survive when the block's copy is dropped from it.
    AppleDouble old;
    old.setAttribute(kNuFXAttribute, pattern(64, 1));
    old.setEntry(AppleDouble::kResourceForkEntry, pattern(10, 2));
    ASSERT_TRUE(writeCompanion(file, old));
    ASSERT_TRUE(setExtendedAttribute(file, kNuFXAttribute, pattern(64, 3)));
    EXPECT_EQ(rawNative(file, "user.com.apple.NuFX"), pattern(64, 3));
    const auto companion = readCompanion(file);
    ASSERT_TRUE(companion);
    EXPECT_FALSE(companion->attribute(kNuFXAttribute)) << "the fallback copy is dropped";
    EXPECT_EQ(getExtendedAttribute(file, kResourceForkAttribute), pattern(10, 2));

    // Now the other way: the file system refuses, and the native value must go.
    setNativeAttributesDisabled(true);
    ASSERT_TRUE(setExtendedAttribute(file, kNuFXAttribute, pattern(64, 4)));
    // Native attributes are switched on again before the checks, because a native value left
    // behind could only be seen, and win over the companion, while they are in use.
    setNativeAttributesDisabled(false);
    EXPECT_FALSE(rawNative(file, "user.com.apple.NuFX"));
    EXPECT_EQ(getExtendedAttribute(file, kNuFXAttribute), pattern(64, 4));
}

TEST_P(ExtendedAttributes, ValuesWrittenTogetherGoByTheirOwnNames)
{
    // What an open writes for a mirror file: the small values together in one native attribute
    // of ours (where the file system keeps user attributes), each still read, listed, changed
    // and removed under its own name.
    const auto file = dir / "FILE";
    writeText(file, "");
    Bytes info(32, 0);
    info[0] = 'T';
    info[4] = 'p';
    // 20 bytes of data and 44 zeros: the block has to come back with all 64 bytes, even if its
    // zero tail is stored in a shorter form.
    Bytes block = pattern(20, 2);
    block.resize(64, 0);
    const Bytes date { 0, 0, 0, 0, 0x6B, 1, 2, 3 };
    const Bytes note = pattern(10, 3), big = pattern(300, 4);
    const NamedAttributeValue values[] = { { kFinderInfoAttribute, info },
        { kNuFXAttribute, block }, { kCreationDateAttribute, date }, { "org.example.Note", note },
        { "org.example.Big", big } };
    Error error;
    // Meant for a file that has no attributes yet, as here, so there are no earlier values to look
    // for or to replace.
    ASSERT_TRUE(setExtendedAttributesOfNewFile(file, values, &error)) << error.message();
    for (const auto &one : values) {
        SCOPED_TRACE(one.name);
        EXPECT_EQ(getExtendedAttribute(file, one.name), Bytes(one.value.begin(), one.value.end()));
        EXPECT_EQ(extendedAttributeSize(file, one.name), one.value.size());
    }
    auto names = listExtendedAttributes(file);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (std::vector<std::string> { kFinderInfoAttribute, kNuFXAttribute, "org.example.Big",
            "org.example.Note", kCreationDateAttribute }));
    const bool native = nativeWorks();
    if (native) {
        EXPECT_TRUE(rawNative(file, "user.org.quillane.Packed"));
        // The 300-byte value gets a native attribute of its own, while the 10-byte note goes into
        // the pack with the other small ones.
        EXPECT_EQ(rawNative(file, "user.org.example.Big"), big) << "too large for the pack";
        EXPECT_FALSE(rawNative(file, "user.com.apple.FinderInfo"));
        EXPECT_FALSE(fs::exists(dir / "._FILE"));
    }

    // Changes stay where the value is kept; one too large for the pack leaves it.
    const Bytes otherInfo = pattern(32, 5), largeNote = pattern(400, 6);
    ASSERT_TRUE(setExtendedAttribute(file, kFinderInfoAttribute, otherInfo, &error));
    ASSERT_TRUE(setExtendedAttribute(file, "org.example.Note", largeNote, &error));
    EXPECT_EQ(getExtendedAttribute(file, kFinderInfoAttribute), otherInfo);
    EXPECT_EQ(getExtendedAttribute(file, "org.example.Note"), largeNote);
    if (native) {
        EXPECT_FALSE(rawNative(file, "user.com.apple.FinderInfo"));
        EXPECT_EQ(rawNative(file, "user.org.example.Note"), largeNote);
        // The pack must still exist here, since the Finder info, the NuFX block and the date are
        // in it; only the note has left.
        const auto pack = PackedAttributes::decode(*rawNative(file, "user.org.quillane.Packed"));
        ASSERT_TRUE(pack);
        EXPECT_FALSE(pack->find("org.example.Note")) << "no stale copy left in the pack";
    }
    // A new companion for a fork takes the Finder info along for other tools.
    ASSERT_TRUE(setExtendedAttribute(file, kResourceForkAttribute, pattern(10, 7), &error));
    const auto companion = readCompanion(file);
    ASSERT_TRUE(companion && companion->entry(AppleDouble::kFinderInfoEntry));
    // The Finder info must be the changed one, taken from the pack, as no native attribute of its
    // own exists.
    EXPECT_EQ(Bytes(companion->entry(AppleDouble::kFinderInfoEntry)->begin(),
                  companion->entry(AppleDouble::kFinderInfoEntry)->begin() + 32),
        otherInfo);

    // Removed one by one; the pack goes with its last value.
    for (const char *name : { kNuFXAttribute, kFinderInfoAttribute, kCreationDateAttribute,
             "org.example.Note", "org.example.Big", kResourceForkAttribute }) {
        SCOPED_TRACE(name);
        // With native attributes the first three removals empty the pack, the next two delete
        // single attributes, and the last one deletes the companion. The Finder info has a copy in
        // the companion by now, so its removal has to clear both places or the read after it would
        // still find a value.
        ASSERT_TRUE(removeExtendedAttribute(file, name, &error)) << error.message();
        EXPECT_FALSE(getExtendedAttribute(file, name, &error));
        EXPECT_EQ(error.code, ENODATA);
    }
    EXPECT_TRUE(listExtendedAttributes(file).empty());
    EXPECT_FALSE(rawNative(file, "user.org.quillane.Packed"));
    EXPECT_FALSE(fs::exists(dir / "._FILE"));
}

TEST_P(ExtendedAttributes, ReadsFinderInfoFromAnotherToolsCompanion)
{
    // Another writer's entry 9 may carry more than the 32 bytes of Finder info.
    const auto file = dir / "FILE";
    writeText(file, "");
    AppleDouble theirs;
    // 72 bytes in all: the Finder info and 40 more that belong to the other tool.
    Bytes entry9 = pattern(32 + 40, 4);
    theirs.setEntry(AppleDouble::kFinderInfoEntry, entry9);
    theirs.setEntry(AppleDouble::kResourceForkEntry, Bytes(300, 1));
    ASSERT_TRUE(writeCompanion(file, theirs));
    // Readers get exactly 32 bytes, however long the entry is.
    EXPECT_EQ(getExtendedAttribute(file, kFinderInfoAttribute),
        Bytes(entry9.begin(), entry9.begin() + 32));
    EXPECT_EQ(getExtendedAttribute(file, kResourceForkAttribute), Bytes(300, 1));

    // Rewriting the Finder info keeps the rest of their entry.
    const Bytes info = pattern(32, 5);
    ASSERT_TRUE(setExtendedAttribute(file, kFinderInfoAttribute, info));
    const auto after = readCompanion(file);
    ASSERT_TRUE(after);
    // The new 32 bytes followed by the old 40. Replacing the entry as a whole would lose what the
    // other tool stored there.
    Bytes expected = info;
    expected.insert(expected.end(), entry9.begin() + 32, entry9.end());
    EXPECT_EQ(*after->entry(AppleDouble::kFinderInfoEntry), expected);
}

TEST_P(ExtendedAttributes, ListsOnlyWhatCanBeRead)
{
    // Someone else's attribute list that names the fork and the Finder info, which live in
    // entries 2 and 9 (absent here).
    const auto file = dir / "FILE";
    writeText(file, "");
    AppleDouble theirs;
    // These two go into the attribute list through setAttribute, not into their entries through
    // setEntry, so the file names them without having them where they are looked up.
    theirs.setAttribute(kResourceForkAttribute, Bytes(3, 1));
    theirs.setAttribute(kFinderInfoAttribute, Bytes(32, 2));
    theirs.setAttribute("org.example.Note", Bytes(4, 3));
    ASSERT_TRUE(writeCompanion(file, theirs));
    const auto names = listExtendedAttributes(file);
    // Listing them would announce names that a read then refuses. The rule checked by the loop
    // below is that each listed name can be read.
    EXPECT_EQ(std::count(names.begin(), names.end(), kResourceForkAttribute), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), kFinderInfoAttribute), 0);
    for (const auto &name : names)
        EXPECT_TRUE(getExtendedAttribute(file, name)) << name;
    EXPECT_EQ(getExtendedAttribute(file, "org.example.Note"), Bytes(4, 3));
}

TEST_P(ExtendedAttributes, NeverFollowsSymbolicLinks)
{
    const auto target = dir / "TARGET";
    const auto link = dir / "LINK";
    writeText(target, "target");
    // The link's target is relative, so it is resolved from the link's own folder.
    fs::create_symlink("TARGET", link);
    const Bytes fork = pattern(2000, 1), block = pattern(64, 2);
    Error error;
    // Linux does not allow user attributes on symbolic links, so even where native attributes work
    // these values go into the link's companion.
    ASSERT_TRUE(setExtendedAttribute(link, kResourceForkAttribute, fork, &error))
        << error.message();
    ASSERT_TRUE(setExtendedAttribute(link, kNuFXAttribute, block, &error)) << error.message();
    EXPECT_EQ(getExtendedAttribute(link, kResourceForkAttribute), fork);
    EXPECT_EQ(getExtendedAttribute(link, kNuFXAttribute), block);
    EXPECT_TRUE(fs::exists(dir / "._LINK"));
    EXPECT_FALSE(fs::exists(dir / "._TARGET"));
    // A call that followed the link would have left its value on the target.
    EXPECT_FALSE(getExtendedAttribute(target, kNuFXAttribute));
    EXPECT_FALSE(getExtendedAttribute(target, kResourceForkAttribute));
    EXPECT_TRUE(fs::is_symlink(link));

    // A dangling link still is a file of its own.
    fs::remove(target);
    // With the target gone, any step that follows the link would fail with ENOENT.
    EXPECT_EQ(getExtendedAttribute(link, kNuFXAttribute), block);
    ASSERT_TRUE(removeExtendedAttribute(link, kNuFXAttribute));
    ASSERT_TRUE(removeExtendedAttribute(link, kResourceForkAttribute));
    EXPECT_FALSE(fs::exists(dir / "._LINK"));
}

TEST_P(ExtendedAttributes, CompanionPlantedAsALinkIsNotWrittenThrough)
{
    const auto file = dir / "FILE";
    const auto victim = dir / "VICTIM";
    writeText(file, "");
    writeText(victim, "keep me");
    // The link sits exactly where the companion of FILE would be opened, and its target is a file
    // that must stay as it is.
    fs::create_symlink("VICTIM", dir / "._FILE");
    EXPECT_FALSE(getExtendedAttribute(file, kResourceForkAttribute));
    Error error;
    EXPECT_FALSE(setExtendedAttribute(file, kResourceForkAttribute, Bytes(10, 1), &error));
    EXPECT_NE(error.message().find("._FILE"), std::string::npos) << error.message();
    // The Finder info is refused on every storage, also where it could be kept natively, because a
    // companion name that is in use has to be updated along with it.
    EXPECT_FALSE(setExtendedAttribute(file, kFinderInfoAttribute, Bytes(32, 1), &error));
    EXPECT_NE(error.message().find("._FILE"), std::string::npos) << error.message();
    EXPECT_EQ(readText(victim), "keep me");
    // The link is left in place as well: it is neither written through nor replaced by a real
    // companion.
    EXPECT_TRUE(fs::is_symlink(dir / "._FILE"));
}

TEST_P(ExtendedAttributes, DamagedCompanionIsReportedNotReplaced)
{
    const auto file = dir / "FILE";
    writeText(file, "");
    // This text does not start with the AppleDouble magic number, so it cannot be parsed.
    writeText(dir / "._FILE", "not an AppleDouble file at all");
    Error error;
    EXPECT_FALSE(getExtendedAttribute(file, kResourceForkAttribute, &error));
    EXPECT_NE(error.message().find("damaged"), std::string::npos) << error.message();
    // Writing has to fail instead of starting a new companion, since that would destroy whatever
    // the unreadable file held.
    EXPECT_FALSE(setExtendedAttribute(file, kResourceForkAttribute, Bytes(4, 1), &error));
    EXPECT_EQ(readText(dir / "._FILE"), "not an AppleDouble file at all");
}

TEST_P(ExtendedAttributes, MissingFileIsAnErrorWithItsName)
{
    const auto missing = dir / "NO-SUCH-FILE";
    // 64 bytes is a wrong size for the Finder info, but ENOENT is expected for it too: a missing
    // file is reported ahead of a wrong size.
    const Bytes value(64, 1);
    for (const char *name : { kNuFXAttribute, kResourceForkAttribute, kFinderInfoAttribute }) {
        SCOPED_TRACE(name);
        // One Error for each call, so that a call which leaves its error unset cannot pass with
        // the result of another.
        Error get, size, set, remove;
        EXPECT_FALSE(getExtendedAttribute(missing, name, &get));
        EXPECT_FALSE(extendedAttributeSize(missing, name, &size));
        EXPECT_FALSE(setExtendedAttribute(missing, name, value, &set));
        EXPECT_FALSE(removeExtendedAttribute(missing, name, &remove));
        for (const Error *error : { &get, &size, &set, &remove }) {
            EXPECT_EQ(error->code, ENOENT);
            EXPECT_EQ(error->domain, kPOSIXErrorDomain);
            // The whole text is compared, so the wording, the curly quotes and the bare file name
            // without its folder are all fixed by this test.
            EXPECT_EQ(error->description, "The file \u201CNO-SUCH-FILE\u201D doesn\u2019t exist.");
        }
        EXPECT_TRUE(listExtendedAttributes(missing).empty());
    }
    EXPECT_FALSE(fs::exists(dir / "._NO-SUCH-FILE")) << "no companion for a file that is not there";
}

TEST_P(ExtendedAttributes, FoldersCarryAttributesToo)
{
    const auto folder = dir / "FOLDER";
    fs::create_directory(folder);
    const Bytes block = pattern(64, 3), info = pattern(32, 4);
    ASSERT_TRUE(setExtendedAttribute(folder, kNuFXAttribute, block));
    // Appending an empty name gives a path that ends in a slash. It must reach the same folder, as
    // the reads below go without the slash.
    ASSERT_TRUE(setExtendedAttribute(folder / "", kFinderInfoAttribute, info));
    EXPECT_EQ(getExtendedAttribute(folder, kNuFXAttribute), block);
    EXPECT_EQ(getExtendedAttribute(folder, kFinderInfoAttribute), info);
    EXPECT_EQ(fs::exists(dir / "._FOLDER"), !nativeWorks()) << "a companion only where needed";
    // A value too large for any file system's attributes needs the companion.
    const Bytes large = pattern(200000, 5);
    // Linux limits a single attribute value to 64 KiB, so 200000 bytes cannot be native on any
    // storage.
    ASSERT_TRUE(setExtendedAttribute(folder, "org.example.Large", large));
    EXPECT_EQ(getExtendedAttribute(folder, "org.example.Large"), large);
    EXPECT_TRUE(fs::exists(dir / "._FOLDER"));
    EXPECT_TRUE(fs::is_empty(folder)) << "the companion sits beside the folder, not in it";
}

// A storage added to kStorages runs through all the TEST_P cases above, with its name from
// storageName as part of the test's name.
INSTANTIATE_TEST_SUITE_P(Storages, ExtendedAttributes, testing::ValuesIn(quillane::test::kStorages),
    quillane::test::storageName);

// Runs once, outside the fixture, on whatever file system holds the temporary folder. The 100000
// bytes are above the 64 KiB Linux allows for one value, so a refusal by the file system has to
// lead to the companion and not to an error.
TEST(ExtendedAttributesFallback, ValueTooLargeForTheFileSystemGoesToTheCompanion)
{
    quillane::test::TempDir scratch;
    const auto file = scratch / "FILE";
    std::ofstream(file) << "";
    const Bytes big(100000, 0x42);
    ASSERT_TRUE(setExtendedAttribute(file, "org.example.Big", big));
    EXPECT_EQ(getExtendedAttribute(file, "org.example.Big"), big);
    // Whatever the file system took, the value is in one place only.
    const bool native = ::lgetxattr(file.c_str(), "user.org.example.Big", nullptr, 0) >= 0;
    const auto companion = readCompanion(file);
    // Exactly one of the two may hold the value: the check fails when both have it and also when
    // neither does. A missing companion counts as not holding it.
    EXPECT_NE(native, companion && companion->attribute("org.example.Big").has_value());
}

} // namespace
