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
    for (const char *option : { "-v", "-i" }) {
        const auto checked = test::run({ "nulib2", option, archive.string() });
        EXPECT_EQ(checked.exitCode, 0) << option << ": " << checked.out << checked.err;
    }
    std::string why;
    const auto tree = test::nulibExtractTree(archive, &why);
    ASSERT_TRUE(tree) << why;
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

} // namespace
