// SPDX-License-Identifier: Apache-2.0
#include "platform/xattr/PackedAttributes.h"

#include <gtest/gtest.h>

using namespace quillane::platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pins down the byte format of a pack of extended attributes by setting values, encoding, decoding
// and comparing. As the expected sizes and bytes show, a pack is a version byte 1 followed by
// entries of tag, length and data; tag 1 is Finder info, and tag 0 marks an entry that spells out
// its name. Trailing zeros of Finder info and some other known attributes are left out and put
// back on decoding. The two helpers build inputs: one pads a value to its full size, the other
// makes an entry that must be dropped.
Bytes withTail(Bytes head, std::size_t size)
{
    head.resize(size, 0);
    return head;
}

// A pack whose one entry is a Finder info of 33 bytes.
Bytes finderInfoOf33Bytes()
{
    // Filling with 1 sets the version and the Finder info tag at once, so just the length at index
    // 2 is left to write.
    Bytes bytes(3 + 33, 1);
    bytes[2] = 33;
    return bytes;
}

TEST(PackedAttributes, ValuesComeBackAsTheyWereAndUsualOnesShrink)
{
    struct Case {
        const char *name;
        Bytes value;
        // Zero means that the value must be refused; it cannot stand for an accepted one, as even
        // an all-zero value costs 2 bytes for tag and length.
        std::size_t stored; // bytes of its entry, tag and length included
    };
    // The first case keeps 8 bytes, so 2 + 8 = 10. The date drops its 4 leading zeros, so 2 + 4 =
    // 6. A named entry also holds a length byte and its 17-character name, so 2 + 1 + 17 + 3 = 23.
    // An entry's length is one byte, hence 255 - 1 - 17 = 237 bytes is the largest value under
    // that name.
    const Case cases[] = {
        // Finder info of a ProDOS file: its type and creator codes, then zeros.
        { "com.apple.FinderInfo", withTail({ 'p', 0x06, 0x20, 0x00, 'p', 'd', 'o', 's' }, 32), 10 },
        { "com.apple.FinderInfo", Bytes(32, 0), 2 },
        { "com.apple.FinderInfo", withTail({ 1 }, 31), 0 }, // not 32 bytes: refused
        { "com.apple.NuFX", withTail({ 1, 0, ':', 0, 0xE3, 0, 0, 0, 1, 0, 3, 7, 8, 9 }, 64), 16 },
        { "com.apple.NuFX", Bytes(64, 0xFF), 66 },
        { "org.quillane.CreationDate", { 0, 0, 0, 0, 0x6B, 0x28, 0xCF, 0xEB }, 6 },
        { "org.quillane.CreationDate", Bytes(8, 0), 2 }, // "no date"
        { "org.quillane.CreationDate", Bytes(8, 0xFF), 10 }, // before 1970
        { "org.quillane.Comment", { 200, 0, 0, 0 }, 3 },
        { "org.quillane.Comment", { 200, 0, 0, 0, 'h', 'i', 0 }, 9 }, // text keeps its zero
        { "org.quillane.Comment", { 200, 0 }, 0 }, // shorter than its size: refused
        { "org.quillane.ProDOSTypes", withTail({ 1, 2, 3, 4 }, 16), 6 },
        { "org.example.Other", { 0, 0, 0 }, 2 + 1 + 17 + 3 },
        { "org.example.Other", Bytes(255 - 1 - 17, 7), 2 + 255 },
        { "org.example.Other", Bytes(255 - 1 - 17 + 1, 7), 0 }, // too large for an entry
        { "org.quillane.Packed", { 1 }, 0 }, // the pack never holds itself
        { "", { 1 }, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " of " << c.value.size() << " bytes");
        PackedAttributes pack;
        EXPECT_EQ(PackedAttributes::canHold(c.name, c.value.size()), c.stored != 0);
        EXPECT_EQ(pack.set(c.name, c.value), c.stored != 0);
        const Bytes bytes = pack.encode();
        // The extra 1 is the version byte, which is there even when the value was refused and the
        // pack is empty.
        EXPECT_EQ(bytes.size(), 1 + c.stored);
        const auto back = PackedAttributes::decode(bytes);
        ASSERT_TRUE(back);
        if (c.stored == 0) {
            EXPECT_TRUE(back->empty());
            continue;
        }
        ASSERT_TRUE(back->find(c.name));
        EXPECT_EQ(*back->find(c.name), c.value);
    }
}

TEST(PackedAttributes, AMirrorFilesUsualSetFitsTheInode)
{
    // What an open gives a text file with an empty comment (ext4 keeps about 52 bytes of value
    // inside a 256-byte inode for an attribute of this name).
    PackedAttributes pack;
    // The four entries come to 40 bytes: 1 for the version, 2 + 8 here, 2 + 18 for the NuFX value,
    // 2 + 4 for the date and 2 + 1 for the comment.
    pack.set("com.apple.FinderInfo", withTail({ 'T', 'E', 'X', 'T', 'p', 'd', 'o', 's' }, 32));
    pack.set("com.apple.NuFX",
        withTail({ 0, 0, ':', 0, 0xE3, 0, 0, 0, 1, 0, 0x13, 6, 7, 0x7E, 0x14, 0x0B, 0, 2 }, 64));
    pack.set("org.quillane.CreationDate", Bytes { 0, 0, 0, 0, 0x6B, 0x28, 0xCF, 0xEB });
    pack.set("org.quillane.Comment", Bytes { 200, 0, 0, 0 });
    EXPECT_LE(pack.encode().size(), 52u);
}

TEST(PackedAttributes, OneSetOfValuesGivesOneEncoding)
{
    const Bytes info = withTail({ 'B', 'I', 'N', 'A' }, 32);
    const Bytes note { 1, 2, 3 };
    const Bytes date { 0, 0, 0, 0, 1, 2, 3, 4 };
    PackedAttributes first, second;
    first.set("org.example.Note", note);
    first.set("org.quillane.CreationDate", date);
    first.set("com.apple.FinderInfo", info);
    // A different value goes in first so that the last set has something to replace; a second
    // entry or a stale value would make the encodings differ.
    second.set("com.apple.FinderInfo", Bytes(32, 9));
    second.set("org.quillane.CreationDate", date);
    second.set("org.example.Note", note);
    second.set("com.apple.FinderInfo", info); // replaces, in place
    EXPECT_EQ(first.encode(), second.encode());
    // Known attributes come before the one stored by name, although the note was the first to be
    // set here.
    EXPECT_EQ(first.names(),
        (std::vector<std::string> {
            "com.apple.FinderInfo", "org.quillane.CreationDate", "org.example.Note" }));

    EXPECT_TRUE(second.remove("org.quillane.CreationDate"));
    EXPECT_FALSE(second.remove("org.quillane.CreationDate"));
    EXPECT_FALSE(second.find("org.quillane.CreationDate"));
    EXPECT_EQ(second.names().size(), 2u);
}

TEST(PackedAttributes, DecodingStrangeBytes)
{
    // A valid pack: Finder info "TEXT", then a named value.
    const Bytes good { 1, 1, 4, 'T', 'E', 'X', 'T', 0, 4, 1, 'n', 7, 8 };
    struct Case {
        const char *what;
        Bytes bytes;
        bool decodes;
        std::vector<std::string> names;
    };
    // In the good pack the second entry's length 4 covers the name length 1, the 'n' and two value
    // bytes. A missing or unknown version rejects the whole pack. Damage further in costs the
    // damaged entry, and reading goes on after it when its length still tells where the next one
    // starts.
    const Case cases[] = {
        { "whole", good, true, { "com.apple.FinderInfo", "n" } },
        { "empty", {}, false, {} },
        { "a later version", { 2, 1, 4, 'T', 'E', 'X', 'T' }, false, {} },
        { "version only", { 1 }, true, {} },
        { "cut inside the second entry", Bytes(good.begin(), good.end() - 1), true,
            { "com.apple.FinderInfo" } },
        { "cut inside a length", Bytes(good.begin(), good.begin() + 2), true, {} },
        { "an unknown tag is passed over", { 1, 99, 2, 5, 5, 1, 1, 'A' }, true,
            { "com.apple.FinderInfo" } },
        { "a name longer than its entry", { 1, 0, 2, 9, 'x', 1, 1, 'A' }, true,
            { "com.apple.FinderInfo" } },
        { "a Finder info too long to be one", finderInfoOf33Bytes(), true, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto pack = PackedAttributes::decode(c.bytes);
        ASSERT_EQ(pack.has_value(), c.decodes);
        if (pack) {
            EXPECT_EQ(pack->names(), c.names);
        }
    }
    const auto pack = PackedAttributes::decode(good);
    ASSERT_TRUE(pack);
    // Four stored bytes come back as the full 32, the zeros restored.
    EXPECT_EQ(*pack->find("com.apple.FinderInfo"), withTail({ 'T', 'E', 'X', 'T' }, 32));
    EXPECT_EQ(*pack->find("n"), (Bytes { 7, 8 }));
}

} // namespace
