// SPDX-License-Identifier: Apache-2.0
// Files dropped without Apple II attributes get their types from their names, are saved so,
// and NuLib2 extracts them under those types.
#include "EditFixtures.h"

#include "core/diskimage/DiskDevice.h"
#include "core/tree/KeptProdosTypes.h"
#include "core/tree/NUTreeObject.h"
#include "document/PackrillDocument.h"
#include "document/edit/ArchiveEditor.h"
#include "document/edit/AttributeBlock.h"
#include "support/NulibTree.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace quillane;
using namespace quillane::test::edit;
using namespace quillane::document::edit;

namespace {

constexpr std::size_t k140K = 143360;

FileSpec plainFile(std::string data)
{
    FileSpec spec; // no type or creator code, no block: a file from a Linux folder
    spec.data = std::move(data);
    return spec;
}

// A DOS-order 140K image whose every sector starts with its track and sector numbers.
std::string dosOrderImage()
{
    std::string bytes(k140K, '\0');
    for (std::size_t track = 0; track < 35; ++track) {
        for (std::size_t sector = 0; sector < 16; ++sector) {
            const std::size_t at = (track * 16 + sector) * 256;
            bytes[at] = static_cast<char>(track);
            bytes[at + 1] = static_cast<char>(sector);
        }
    }
    return bytes;
}

struct Expected {
    const char *storedName;
    std::uint32_t fileType;
    std::uint32_t auxType;
    bool disk;
    const char *nulibName; // what `nulib2 -xe` writes
};

TEST(ArrivingTypesTest, DroppedFilesTakeTypesFromTheirNames)
{
    test::TempDir dir;
    const fs::path desk = dir / "desk";
    makeFile(desk / "GAME#ff2000", plainFile("system"));
    makeFile(desk / "readme.txt", plainFile("hello\r"));
    makeFile(desk / "PROG.BIN", plainFile("\x60"));
    makeFile(desk / "ARC.SHK", plainFile("NuFile"));
    makeFile(desk / "other.dat", plainFile("data"));
    makeFile(desk / "small.po", plainFile(std::string(1024, 'x')));
    makeFile(desk / "disk.po", plainFile(std::string(k140K, '\x11')));
    makeFile(desk / "dos.do", plainFile(dosOrderImage()));
    makeFile(desk / "unknown.dsk", plainFile(std::string(k140K, '\0')));
    makeFile(desk / "DIR" / "inner#060803", plainFile("\xA9\x00"));
    // A file that says what it is keeps that, whatever its name.
    FileSpec typed = plainFile("binary");
    typed.typeCode = 0x70060300; // BIN $0300
    typed.creatorCode = 0x70646F73;
    makeFile(desk / "typed.txt", typed);

    const Expected expected[] = {
        { "GAME", 0xFF, 0x2000, false, "GAME#ff2000" },
        { "readme.txt", 0x04, 0x0000, false, "readme.txt#040000" },
        { "PROG.BIN", 0x06, 0x0000, false, "PROG.BIN#060000" },
        { "ARC.SHK", 0xE0, 0x8002, false, "ARC.SHK#e08002" },
        { "other.dat", 0x00, 0x0000, false, "other.dat#000000" },
        { "small.po", 0x00, 0x0000, false, "small.po#000000" },
        { "disk.po", 0x00, 280, true, "disk.po#000118i" },
        { "dos.do", 0x00, 280, true, "dos.do#000118i" },
        { "unknown.dsk", 0x00, 0x0000, false, "unknown.dsk#000000" },
        { "typed.txt", 0x06, 0x0300, false, "typed.txt#060300" },
    };

    const fs::path archive = dir / "arriving.shk";
    document::PackrillDocument document;
    document.setOriginalURL(archive);
    AlwaysReplace delegate;
    ArchiveEditor editor(document, delegate);
    std::vector<fs::path> drops;
    for (const auto &e : expected) {
        const std::string name = e.storedName == std::string("GAME") ? "GAME#ff2000" : e.storedName;
        drops.push_back(desk / name);
    }
    drops.push_back(desk / "DIR");
    ASSERT_TRUE(editor.handleDropsFromFinder(drops, nullptr));

    for (const auto &e : expected) {
        auto *entry = childNamed(editor, nullptr, e.storedName);
        ASSERT_TRUE(entry) << e.storedName;
        const auto block = readAttributeBlock(editor.mirrorPathOf(*entry));
        ASSERT_TRUE(block) << e.storedName;
        EXPECT_EQ(blockStorageType(*block) == 512, e.disk) << e.storedName;
        if (!e.disk) {
            const auto types = core::exactProdosTypes(editor.mirrorPathOf(*entry));
            ASSERT_TRUE(types) << e.storedName;
            EXPECT_EQ(types->fileType, e.fileType) << e.storedName;
            EXPECT_EQ(types->auxType, e.auxType) << e.storedName;
        }
    }
    EXPECT_FALSE(childNamed(editor, nullptr, "GAME#ff2000"));
    auto *folder = childNamed(editor, nullptr, "DIR");
    ASSERT_TRUE(folder);
    ASSERT_TRUE(childNamed(editor, folder, "inner"));

    Error error;
    ASSERT_TRUE(document.saveDocument(0, &error)) << error.message();

    if (!test::onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed; the extraction check is skipped";
    const auto tree = checkedByNulib(archive);
    ASSERT_TRUE(tree);
    for (const auto &e : expected)
        EXPECT_TRUE(tree->count(e.nulibName)) << e.nulibName;
    EXPECT_TRUE(tree->count("DIR/inner#060803"));
    // The DOS-order image was stored in ProDOS block order: read that way, every sector is
    // where its numbers say.
    ASSERT_TRUE(tree->count("dos.do#000118i"));
    const auto &image = tree->at("dos.do#000118i");
    ASSERT_EQ(image.size(), k140K);
    const core::DiskDevice device(image, core::SectorOrder::ProDOS);
    for (std::uint32_t track : { 0u, 17u, 34u }) {
        for (std::uint32_t sector = 0; sector < 16; ++sector) {
            core::DiskSector bytes;
            ASSERT_TRUE(device.readSector(track, sector, bytes));
            EXPECT_EQ(bytes[0], track);
            EXPECT_EQ(bytes[1], sector) << "track " << track;
        }
    }
}

// NuLib2 writes a record's resource fork beside its data fork ("NAME#ttaaaar"); dropped
// together, or found together in a dropped folder, the two are one file again. A fork file
// without its data file, or beside a data file that has attributes of its own, stays a file.
TEST(ArrivingTypesTest, AResourceForkFileJoinsItsDataFile)
{
    test::TempDir dir;
    const fs::path desk = dir / "desk";
    makeFile(desk / "PROG#b30000", plainFile("data fork"));
    makeFile(desk / "PROG#b30000r", plainFile("resource fork"));
    makeFile(desk / "LONE#060300r", plainFile("alone"));
    makeFile(desk / "DIR" / "A#c10000", plainFile("picture"));
    makeFile(desk / "DIR" / "A#c10000r", plainFile("its resources"));
    makeFile(desk / "DIR" / "B#040000r", plainFile("no data file"));
    makeFile(desk / "DIR" / "C#040000", plainFile("other types")); // "C#060000r" is not its fork
    makeFile(desk / "DIR" / "C#060000r", plainFile("mismatched"));
    FileSpec typed = plainFile("typed");
    typed.typeCode = 0x70060300; // BIN $0300: it says what it is
    typed.creatorCode = 0x70646F73;
    makeFile(desk / "T#060300", typed);
    makeFile(desk / "T#060300r", plainFile("not joined"));
    // The fork file dropped without its data file, which lies beside it, stays a file too.
    makeFile(desk / "other" / "D#040000", plainFile("not dropped"));
    makeFile(desk / "other" / "D#040000r", plainFile("dropped alone"));

    const fs::path archive = dir / "forks.shk";
    document::PackrillDocument document;
    document.setOriginalURL(archive);
    AlwaysReplace delegate;
    ArchiveEditor editor(document, delegate);
    ASSERT_TRUE(editor.handleDropsFromFinder(
        { desk / "PROG#b30000r", desk / "PROG#b30000", desk / "LONE#060300r", desk / "DIR",
            desk / "T#060300", desk / "T#060300r", desk / "other" / "D#040000r" },
        nullptr));

    const struct {
        const char *folder;
        const char *name;
        const char *data;
        std::optional<std::string> fork;
    } expected[] = {
        { nullptr, "PROG", "data fork", "resource fork" },
        { nullptr, "LONE#060300r", "alone", std::nullopt },
        { nullptr, "T#060300", "typed", std::nullopt },
        { nullptr, "T#060300r", "not joined", std::nullopt },
        { nullptr, "D#040000r", "dropped alone", std::nullopt },
        { "DIR", "A", "picture", "its resources" },
        { "DIR", "B#040000r", "no data file", std::nullopt },
        { "DIR", "C", "other types", std::nullopt },
        { "DIR", "C#060000r", "mismatched", std::nullopt },
    };
    std::size_t top = 0;
    std::size_t inDir = 0;
    for (const auto &e : expected) {
        auto *folder = e.folder ? childNamed(editor, nullptr, e.folder) : nullptr;
        auto *entry = childNamed(editor, folder, e.name);
        ASSERT_TRUE(entry) << e.name;
        const fs::path file = editor.mirrorPathOf(*entry);
        EXPECT_EQ(contents(file), e.data) << e.name;
        const auto fork = resourceForkOf(file);
        if (e.fork) {
            ASSERT_TRUE(fork) << e.name;
            EXPECT_EQ(std::string(fork->begin(), fork->end()), *e.fork) << e.name;
        } else {
            EXPECT_FALSE(fork && !fork->empty()) << e.name;
        }
        ++(e.folder ? inDir : top);
    }
    // Nothing else arrived: no entry for a joined fork file.
    EXPECT_EQ(editor.childCount(nullptr), top + 1); // and DIR
    EXPECT_EQ(editor.childCount(childNamed(editor, nullptr, "DIR")), inDir);
    const auto types
        = core::exactProdosTypes(editor.mirrorPathOf(*childNamed(editor, nullptr, "PROG")));
    ASSERT_TRUE(types);
    EXPECT_EQ(types->fileType, 0xB3u);
    EXPECT_EQ(types->auxType, 0x0000u);

    Error error;
    ASSERT_TRUE(document.saveDocument(0, &error)) << error.message();
    if (!test::onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed; the extraction check is skipped";
    const auto tree = checkedByNulib(archive);
    ASSERT_TRUE(tree);
    auto text = [&](const char *name) { return extractedText(*tree, name); };
    // NuLib2 gives back the two files they came from.
    EXPECT_EQ(text("PROG#b30000"), "data fork");
    EXPECT_EQ(text("PROG#b30000r"), "resource fork");
    EXPECT_EQ(text("DIR/A#c10000"), "picture");
    EXPECT_EQ(text("DIR/A#c10000r"), "its resources");
    EXPECT_EQ(text("LONE#060300r#000000"), "alone");
}

} // namespace
