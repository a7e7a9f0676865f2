// SPDX-License-Identifier: Apache-2.0
#include "EditFixtures.h"

#include "document/PackrillDocument.h"
#include "document/edit/ArchiveEditor.h"
#include "document/edit/EditDelegate.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace quillane;
using namespace quillane::test::edit;
using namespace quillane::document::edit;

namespace {

class ReplacingDelegate : public EditDelegate {
public:
    bool replaceDuplicates() override { return true; }
    void setDirty(bool) override { ++dirty; }
    int dirty = 0;
};

core::NUTreeObject *child(
    ArchiveEditor &editor, core::NUTreeObject *folder, const std::string &name)
{
    for (std::size_t i = 0; i < editor.childCount(folder); ++i) {
        if (editor.childAt(folder, i)->fileName() == name)
            return editor.childAt(folder, i);
    }
    return nullptr;
}

// What the user drops on the archive, on a desk beside it: a folder D holding a text file f
// and sub/g (a BIN $2000 program with a resource fork), and a 140K disk image.
void makeDroppedFiles(const fs::path &desk)
{
    FileSpec text;
    text.data = "dropped text\r";
    text.typeCode = 0x54455854; // 'TEXT'
    text.creatorCode = 0x70646F73;
    makeFile(desk / "D" / "f", text);
    FileSpec program;
    program.data = std::string(300, '\x60');
    program.typeCode = 0x70062000; // BIN $2000
    program.creatorCode = 0x70646F73;
    program.resourceFork = Bytes { 'r', 's', 'r', 'c' };
    makeFile(desk / "D" / "sub" / "g", program);
    makeFile(desk / "disk.po", FileSpec {});
    fs::resize_file(desk / "disk.po", 143360);
}

// Drop D into dir1 and the disk image at the top, move hello.txt to the top and make it BIN
// $2000, remove D/f.
void editTheArchive(
    document::PackrillDocument &document, ArchiveEditor &editor, const fs::path &desk)
{
    auto *dir1 = child(editor, nullptr, "dir1");
    ASSERT_TRUE(dir1);
    auto *dir2 = child(editor, dir1, "dir2");
    ASSERT_TRUE(dir2 && child(editor, dir2, "hello.txt"));

    ASSERT_TRUE(editor.handleDropsFromFinder({ desk / "D" }, dir1));
    ASSERT_TRUE(editor.addDiskImage(desk / "disk.po", nullptr).added);
    ASSERT_TRUE(editor.handleInternalDrops({ child(editor, dir2, "hello.txt") }, nullptr));
    auto *hello = child(editor, nullptr, "hello.txt");
    ASSERT_TRUE(hello);
    AttributeChange change;
    change.fileType = 0x06;
    change.auxType = 0x2000;
    ASSERT_EQ(editor.applyAttributes({ hello }, change), 1u);
    EXPECT_EQ(hello->fileTypeText(), "BIN");
    auto *d = child(editor, dir1, "D");
    ASSERT_TRUE(d);
    editor.removeItems({ child(editor, d, "f") });
    EXPECT_TRUE(document.isDirty());
}

// nulib2's own checks pass, and its listing has hello.txt moved and D/f gone.
void expectNulib2SeesTheEdits(const fs::path &archive)
{
    const auto integrity = test::run({ "nulib2", "-i", archive.string() });
    EXPECT_EQ(integrity.exitCode, 0) << integrity.out << integrity.err;
    const auto listing = test::run({ "nulib2", "-v", archive.string() });
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_NE(listing.out.find("hello.txt"), std::string::npos) << listing.out;
    EXPECT_EQ(listing.out.find("dir2:hello.txt"), std::string::npos) << listing.out;
    EXPECT_EQ(listing.out.find("D:f"), std::string::npos) << listing.out;
    EXPECT_EQ(listing.out.find("D/f"), std::string::npos) << listing.out;
}

// The records of `quillane-tool list --json`, by their names with '/' between the parts.
std::map<std::string, nlohmann::json> recordsByName(const std::string &listing)
{
    const auto parsed = nlohmann::json::parse(listing);
    const auto &records = parsed.is_array() ? parsed : parsed.at("records");
    std::map<std::string, nlohmann::json> byName;
    for (const auto &record : records) {
        std::string name = record.at("fileName");
        std::string separator = record.at("separator").is_string() ? record.at("separator") : "";
        for (auto &c : name) {
            if (!separator.empty() && c == separator[0])
                c = '/';
        }
        byName[name] = record;
    }
    return byName;
}

// Our own listing gives each edited record the types and storage the edits gave it.
void expectTheListingShowsTheEdits(const fs::path &archive)
{
    fs::path tool;
    try {
        tool = test::binaryPath("quillane-tool");
    } catch (const std::runtime_error &) {
        GTEST_SKIP() << "quillane-tool is not built";
    }
    const auto json = test::run({ tool.string(), "list", "--json", archive.string() });
    ASSERT_EQ(json.exitCode, 0) << json.err;
    auto byName = recordsByName(json.out);
    ASSERT_TRUE(byName.count("hello.txt")) << json.out;
    EXPECT_EQ(byName["hello.txt"].at("fileType"), 0x06);
    EXPECT_EQ(byName["hello.txt"].at("auxType"), 0x2000);
    ASSERT_TRUE(byName.count("dir1/D/sub/g")) << json.out;
    EXPECT_EQ(byName["dir1/D/sub/g"].at("fileType"), 0x06);
    EXPECT_EQ(byName["dir1/D/sub/g"].at("auxType"), 0x2000);
    EXPECT_FALSE(byName.count("dir1/D/f"));
    ASSERT_TRUE(byName.count("disk.po")) << json.out;
    EXPECT_EQ(byName["disk.po"].at("storageType"), 512);
    EXPECT_EQ(byName["disk.po"].at("auxType"), 280);
}

// The whole loop on an archive holding dir1/dir2/hello.txt: open, drop a folder and a disk
// image in, move an entry, edit a type, remove one, save; then the saved archive must pass
// nulib2's own checks and list what the edits made. Run on one nulib2 writes here, and on the
// corpus's (written by another tool) when it is present.
void openEditSaveAndCheck(const fs::path &source)
{
    test::TempDir dir;
    const fs::path archive = dir / "dirhello.shk";
    fs::copy_file(source, archive);
    // The corpus is read-only; a copy to be saved over must not be (it would open read-only).
    fs::permissions(archive, fs::perms::owner_write, fs::perm_options::add);

    document::PackrillDocument document;
    Error error;
    ASSERT_TRUE(document.readFromURL(archive, &error)) << error.message();
    ReplacingDelegate delegate;
    ArchiveEditor editor(document, delegate);
    makeDroppedFiles(dir / "desk");
    editTheArchive(document, editor, dir / "desk");
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(document.saveDocument(0, &error)) << error.message();

    expectNulib2SeesTheEdits(archive);
    if (::testing::Test::HasFatalFailure())
        return;
    expectTheListingShowsTheEdits(archive);
}

TEST(EditRoundTripTest, OpenEditSaveAndCheckWithNulib2)
{
    if (!test::onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    test::TempDir made;
    fs::create_directories(made / "dir1" / "dir2");
    test::writeFile(made / "dir1" / "dir2" / "hello.txt", { 'h', 'e', 'l', 'l', 'o', '\r' });
    const auto added = test::run({ "sh", "-c", "cd \"$1\" && exec nulib2 -ar dirhello.shk dir1",
        "sh", made.path().string() });
    ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
    {
        SCOPED_TRACE("made by nulib2");
        openEditSaveAndCheck(made / "dirhello.shk");
    }
    if (const auto corpus = test::corpusDir()) {
        SCOPED_TRACE("ciderpress2/dirhello.shk");
        openEditSaveAndCheck(*corpus / "ciderpress2" / "dirhello.shk");
    }
}

} // namespace
