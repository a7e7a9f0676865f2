// SPDX-License-Identifier: Apache-2.0
#include "platform/xattr/AppleDouble.h"

#include <gtest/gtest.h>

#include <random>

using namespace quillane::platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads four bytes with the most significant first, so the layout tests can compare header fields
// as numbers, independent of the host's byte order. The casts come before the shifts because a
// byte of 0x80 or more shifted by 24 as an int would run into the sign bit. Nothing is checked
// against the size: the caller makes sure that at + 3 lies inside the buffer.
std::uint32_t be32(const Bytes &b, std::size_t at)
{
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16)
        | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

TEST(AppleDouble, WritesTheVersion2LayoutBigEndian)
{
    AppleDouble file;
    // The fork is set before the Finder info, yet the Finder info is expected first in the output,
    // so the layout does not follow the order of the calls.
    file.setEntry(AppleDouble::kResourceForkEntry, { 0xAA, 0xBB, 0xCC });
    Bytes finder(32, 0);
    finder[0] = 'T', finder[1] = 'E', finder[2] = 'X', finder[3] = 'T';
    file.setEntry(AppleDouble::kFinderInfoEntry, finder);

    const Bytes out = file.serialize();
    // 26 bytes of header, two descriptors of 12 bytes and the data of both entries: 85 bytes, with
    // no padding between them.
    ASSERT_EQ(out.size(), 26u + 2 * 12 + 32 + 3);
    EXPECT_EQ(be32(out, 0), 0x00051607u);
    EXPECT_EQ(be32(out, 4), 0x00020000u);
    EXPECT_EQ(Bytes(out.begin() + 8, out.begin() + 24), Bytes(16, 0)); // filler
    EXPECT_EQ(out[24], 0);
    EXPECT_EQ(out[25], 2); // entry count
    // Finder info first, at the end of the descriptors; the resource fork after it.
    EXPECT_EQ(be32(out, 26), 9u);
    // Each descriptor is id, offset, length. The data starts after the descriptors at 26 + 24 =
    // 50, and the fork follows the 32 bytes of Finder info at 82.
    EXPECT_EQ(be32(out, 30), 50u);
    EXPECT_EQ(be32(out, 34), 32u);
    EXPECT_EQ(be32(out, 38), 2u);
    EXPECT_EQ(be32(out, 42), 82u);
    EXPECT_EQ(be32(out, 46), 3u);
    EXPECT_EQ(Bytes(out.begin() + 50, out.begin() + 54), Bytes({ 'T', 'E', 'X', 'T' }));
    EXPECT_EQ(Bytes(out.begin() + 82, out.end()), Bytes({ 0xAA, 0xBB, 0xCC }));
}

TEST(AppleDouble, ParsesWhatItWrites)
{
    AppleDouble file;
    file.setEntry(AppleDouble::kResourceForkEntry, Bytes(1000, 7));
    file.setEntry(AppleDouble::kFinderInfoEntry, Bytes(32, 1));
    // Setting an attribute creates the attributes entry, which the loop below then compares as raw
    // bytes like the other three.
    file.setAttribute("com.apple.NuFX", Bytes(64, 3));
    file.setEntry(AppleDouble::kFileDatesEntry, Bytes(16, 0));
    const auto back = AppleDouble::parse(file.serialize());
    ASSERT_TRUE(back);
    for (const auto id : { AppleDouble::kResourceForkEntry, AppleDouble::kFinderInfoEntry,
             AppleDouble::kFileDatesEntry, AppleDouble::kAttributesEntry }) {
        ASSERT_TRUE(back->entry(id)) << id;
        EXPECT_EQ(*back->entry(id), *file.entry(id)) << id;
    }
    EXPECT_EQ(back->attribute("com.apple.NuFX"), Bytes(64, 3));
}

TEST(AppleDouble, RefusesDamagedFiles)
{
    AppleDouble file;
    file.setEntry(AppleDouble::kResourceForkEntry, Bytes(10, 7));
    // One descriptor puts the data at 26 + 12 = 38, and the whole file is 48 bytes long. The edits
    // by fixed index below count on this.
    const Bytes good = file.serialize();

    struct Case {
        const char *what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({ "empty", {} });
    cases.push_back({ "header only in part", Bytes(good.begin(), good.begin() + 20) });
    Bytes magic = good;
    magic[3] = 0x00; // AppleSingle
    cases.push_back({ "AppleSingle magic", magic });
    Bytes version = good;
    version[5] = 0x03;
    cases.push_back({ "unknown version", version });
    // The header is whole and announces one entry, but only 4 of the descriptor's 12 bytes are
    // there.
    cases.push_back({ "descriptors cut", Bytes(good.begin(), good.begin() + 30) });
    cases.push_back({ "entry data cut", Bytes(good.begin(), good.end() - 1) });
    Bytes offset = good;
    // Byte 30 is the top byte of the first descriptor's offset, which turns 38 into 0xFF000026.
    offset[30] = 0xFF; // offset far beyond the end
    cases.push_back({ "offset beyond the end", offset });
    AppleDouble twice;
    twice.setEntry(AppleDouble::kResourceForkEntry, Bytes(10, 7));
    twice.setEntry(AppleDouble::kFinderInfoEntry, Bytes(32, 1));
    Bytes overlap = twice.serialize();
    // The fork made the whole file: inside it, but overlapping everything else.
    for (int i = 0; i < 4; ++i) {
        // The second descriptor starts at 38, so its offset is at 42 and its length at 46. The
        // fork now claims bytes 0 to 92, the exact size of the file, which a check of the file's
        // end alone would accept.
        overlap[42 + i] = 0;
        overlap[46 + i] = static_cast<std::uint8_t>(overlap.size() >> (24 - 8 * i));
    }
    cases.push_back({ "entries that overlap", overlap });
    // Overlaps the sum of the lengths does not show: an update of one would rewrite the other
    // or the index.
    Bytes intoIndex = twice.serialize();
    // The low byte of the offset goes from 50 to 49. The range 49 to 81 still ends before the fork
    // at 82, so only a comparison with the end of the index finds it.
    intoIndex[33] -= 1; // the Finder info starts on the last byte of the index
    cases.push_back({ "an entry inside the index", intoIndex });
    // Both entries now start at 50, with lengths 32 and 10. Their sum still fits in the file, so
    // the ranges themselves have to be compared.
    Bytes shared = twice.serialize();
    for (int i = 0; i < 4; ++i) // the fork at the Finder info's offset
        shared[42 + i] = shared[30 + i];
    cases.push_back({ "two entries at one offset", shared });
    for (const auto &c : cases)
        EXPECT_FALSE(AppleDouble::parse(c.bytes)) << c.what;

    Bytes version1 = good;
    version1[5] = 0x01;
    EXPECT_TRUE(AppleDouble::parse(version1)) << "version 1 has the same layout";
}

TEST(AppleDouble, DamagedBytesNeverReadOutsideTheFile)
{
    AppleDouble file;
    file.setEntry(AppleDouble::kFinderInfoEntry, Bytes(32, 1));
    file.setAttribute("com.apple.NuFX", Bytes(64, 2));
    file.setAttribute("org.example.Note", Bytes(5, 3));
    file.setEntry(AppleDouble::kResourceForkEntry, Bytes(200, 4));
    const Bytes good = file.serialize();
    // The seed is fixed, so a failing round fails again in the next run.
    std::mt19937 gen(12345);
    for (int round = 0; round < 5000; ++round) {
        Bytes bytes = good;
        // One to four bytes are overwritten. The new value may equal the old one, so a round can
        // also leave the file intact.
        const int flips = 1 + static_cast<int>(gen() % 4);
        for (int i = 0; i < flips; ++i)
            bytes[gen() % bytes.size()] = static_cast<std::uint8_t>(gen());
        // In about a quarter of the rounds the file is cut as well, to a length from 0 to one less
        // than it had.
        if (gen() % 4 == 0)
            bytes.resize(gen() % bytes.size());
        const auto parsed = AppleDouble::parse(bytes);
        if (!parsed)
            continue;
        // Whatever was read lies inside the file, and a rewrite reads back the same.
        std::size_t total = 0;
        // Because entries may not overlap, their lengths together can never exceed the file, even
        // when each one fits by itself.
        for (const auto &e : parsed->entries())
            total += e.data.size();
        EXPECT_LE(total, bytes.size());
        (void)parsed->attributeNames();
        (void)parsed->attribute("com.apple.NuFX");
        (void)parsed->creationDate();
        // The calls before this only have to return, whatever the damaged attribute list or date
        // holds. Anything parse accepted must also survive being written and parsed again, with no
        // entry lost or changed.
        const auto again = AppleDouble::parse(parsed->serialize());
        ASSERT_TRUE(again);
        ASSERT_EQ(again->entries().size(), parsed->entries().size());
        for (const auto &e : parsed->entries())
            EXPECT_EQ(*again->entry(e.id), e.data);
    }
}

TEST(AppleDouble, AttributeListKeepsEachName)
{
    AppleDouble file;
    file.setAttribute("a", Bytes { 1 });
    file.setAttribute("b", Bytes { 2, 2 });
    // Setting a name a second time replaces its value and keeps its place: the list still has "a"
    // once, ahead of "b".
    file.setAttribute("a", Bytes { 3, 3, 3 });
    file.setAttribute("empty", Bytes {});
    EXPECT_EQ(file.attributeNames(), (std::vector<std::string> { "a", "b", "empty" }));
    EXPECT_EQ(file.attribute("a"), (Bytes { 3, 3, 3 }));
    // An empty value is a value, different from the missing "c", for which nothing is returned.
    EXPECT_EQ(file.attribute("empty"), Bytes {});
    EXPECT_FALSE(file.attribute("c"));
    EXPECT_TRUE(file.removeAttribute("a"));
    EXPECT_FALSE(file.removeAttribute("a"));
    EXPECT_TRUE(file.removeAttribute("b"));
    EXPECT_TRUE(file.removeAttribute("empty"));
    EXPECT_TRUE(file.empty()) << "the entry goes with its last attribute";
}

TEST(AppleDouble, CreationDateFromTheFileDatesEntry)
{
    AppleDouble file;
    EXPECT_FALSE(file.creationDate());
    // 2024-01-01 00:00:00 UTC is 757382400 seconds after 2000-01-01.
    file.setEntry(AppleDouble::kFileDatesEntry,
        { 0x2D, 0x24, 0xBD, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    // 946684800, the Unix time of 2000-01-01, plus 757382400 gives this result.
    EXPECT_EQ(file.creationDate(), 1704067200);
    // Four bytes are enough, since the creation date comes first in the entry. Read as signed,
    // they are -1, one second before 2000.
    file.setEntry(AppleDouble::kFileDatesEntry, { 0xFF, 0xFF, 0xFF, 0xFF });
    EXPECT_EQ(file.creationDate(), 946684799) << "dates before 2000 are negative";
    // Taken as an ordinary signed number this would be a date in 1931, so it has to be singled out
    // before the conversion.
    file.setEntry(AppleDouble::kFileDatesEntry, { 0x80, 0, 0, 0 });
    EXPECT_FALSE(file.creationDate()) << "0x80000000 means unknown";
}

TEST(AppleDouble, CompanionNames)
{
    // A trailing slash still names the folder itself, so its companion belongs beside it and not
    // inside. A name that already starts with a dot keeps it after the prefix.
    const std::pair<const char *, const char *> paths[] = {
        { "dir/NAME", "dir/._NAME" },
        { "NAME", "._NAME" },
        { "/a/b/folder/", "/a/b/._folder" },
        { "/a/.hidden", "/a/._.hidden" },
    };
    for (const auto &[path, companion] : paths)
        EXPECT_EQ(companionPath(path), std::filesystem::path(companion)) << path;

    // The prefix has to stand at the very start and be followed by at least one character, so "._"
    // alone is an ordinary name.
    const std::pair<const char *, bool> names[] = {
        { "._NAME", true },
        { "._.x", true },
        { "._", false },
        { ".NAME", false },
        { "NAME", false },
        { "_._NAME", false },
        { "", false },
    };
    for (const auto &[name, companion] : names)
        EXPECT_EQ(isCompanionName(name), companion) << name;
}

} // namespace
