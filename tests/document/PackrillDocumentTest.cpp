// SPDX-License-Identifier: Apache-2.0
#include "DocumentFixtures.h"

#include "core/tree/KeptProdosTypes.h"
#include "document/MirrorAttributes.h"
#include "document/PackrillDocument.h"
#include "document/WorkArea.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>

using namespace quillane;
using namespace quillane::test;
using document::PackrillDocument;
namespace fs = std::filesystem;

namespace {

// Every test gets its own temporary folder, so mirrors land in <tmp>/Quillane of its own.
class DocumentTest : public ::testing::Test {
protected:
    fs::path path(const std::string &name) const { return dir_ / name; }

    // Opens an archive into a new document; fails the test when it does not open.
    std::unique_ptr<PackrillDocument> open(const fs::path &archive)
    {
        auto doc = std::make_unique<PackrillDocument>();
        Error error;
        EXPECT_TRUE(doc->readFromURL(archive, &error)) << error.message();
        return doc;
    }

    // A mirror file as a drop would leave it: content, and the default-like block.
    void addMirrorFile(const PackrillDocument &doc, const std::string &relative,
        const std::string &content, bool withBlock = true)
    {
        const fs::path file = fs::path(doc.archiveInSituPath()) / relative;
        fs::create_directories(file.parent_path());
        writeFile(file, bytesOf(content));
        if (!withBlock)
            return;
        core::PackrillArchiveItem item;
        item.fileSysID = 1;
        item.fileSysInfo = '/';
        item.access = 0xE3;
        item.archivedDateTime = 1'200'000'000;
        ASSERT_TRUE(platform::setExtendedAttribute(
            file, platform::kNuFXAttribute, item.extendedAttributes()));
    }

    TempDir dir_;
    TemporaryTmpdir tmpdir_ { dir_.path() };
};

std::vector<std::string> relativeMirrorPaths(const PackrillDocument &doc)
{
    std::vector<std::string> out;
    for (const auto &path : doc.absolutePathnamesOfItems().value_or(std::vector<fs::path> {}))
        out.push_back(*core::relativeMirrorPath(path, doc.archiveInSituPath()));
    return out;
}

} // namespace

TEST_F(DocumentTest, NewDocumentHasAnEmptyMirrorInTheWorkArea)
{
    PackrillDocument doc;
    ASSERT_TRUE(doc.hasMirror());
    EXPECT_EQ(doc.archiveInSituPath().back(), '/');
    EXPECT_EQ(fs::path(doc.archiveInSituPath()).parent_path().parent_path(), dir_ / "Quillane");
    EXPECT_TRUE(fs::is_empty(doc.archiveInSituPath()));
    EXPECT_FALSE(doc.isDirty());
    EXPECT_TRUE(doc.arrayOfRootObjects().empty());
    EXPECT_FALSE(doc.allFileEntries());
    EXPECT_TRUE(PackrillDocument::attemptRecoveryFromError({}, 0));
    EXPECT_FALSE(PackrillDocument::attemptRecoveryFromError({}, 1));
}

TEST_F(DocumentTest, SeparatorsMapToMirrorFoldersAndBack)
{
    makeArchive(path("in.shk"),
        { { "DIR:A", ':', bytesOf("a") }, { "DIR:B", ':', bytesOf("b") },
            { "X/Y", '/', bytesOf("xy") }, { "W\\V", '\\', bytesOf("wv") } });
    auto doc = open(path("in.shk"));
    EXPECT_EQ(relativeMirrorPaths(*doc),
        (std::vector<std::string> { "DIR", "DIR/A", "DIR/B", "W", "W/V", "X", "X/Y" }));
    EXPECT_EQ(readFile(fs::path(doc->archiveInSituPath()) / "DIR/A"), bytesOf("a"));
    ASSERT_EQ(doc->arrayOfRootObjects().size(), 3u);
    EXPECT_EQ(doc->arrayOfRootObjects()[0]->pathName(), "DIR/");
    EXPECT_EQ(doc->arrayOfRootObjects()[0]->countOfChildren(), 2u);

    doc->setOriginalURL(path("out.shk"));
    Error error;
    ASSERT_TRUE(doc->saveDocument(3, &error)) << error.message();
    // Archive order is kept, and each record keeps its own separator.
    EXPECT_EQ(recordNames(path("out.shk")),
        (std::vector<std::string> { "DIR:A", "DIR:B", "X/Y", "W\\V" }));
}

// A "/" inside a component of a ":" name is a character of the name, not a folder: it is
// stored escaped and comes back as it was.
TEST_F(DocumentTest, SlashInsideAColonNameComesBackUnchanged)
{
    makeArchive(
        path("in.shk"), { { "A/B", ':', bytesOf("1") }, { "Teach / x", '|', bytesOf("2") } });
    auto doc = open(path("in.shk"));
    EXPECT_EQ(relativeMirrorPaths(*doc), (std::vector<std::string> { "A%2FB", "Teach %2F x" }));
    doc->setOriginalURL(path("out.shk"));
    Error error;
    ASSERT_TRUE(doc->saveDocument(0, &error)) << error.message();
    auto back = readBack(path("out.shk"));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].item.fileName, "A/B");
    EXPECT_EQ(back[0].item.fileSysInfo, ':');
    EXPECT_EQ(back[1].item.fileName, "Teach / x");
    EXPECT_EQ(back[1].item.fileSysInfo, '|');
}

// Record names are outside input. Names NufxLib itself would never write (a leading
// separator) still come from other tools, so the items are given them directly.
TEST_F(DocumentTest, NamesNeverReachOutsideTheMirror)
{
    const std::vector<std::pair<std::string, std::string>> names
        = { { "..:..:escape", ":" }, { ":abs", ":" }, { "/etc/passwd-like", "/" }, { "a::b", ":" },
              { ".", ":" }, { "..", ":" }, { "x:", ":" }, { ".hidden", ":" },
              { "._companion", ":" }, { "", ":" }, { "..\\..\\win", "\\" } };
    std::vector<RecordSpec> specs;
    for (std::size_t i = 0; i < names.size(); ++i)
        specs.push_back({ "R" + std::to_string(i), ':', bytesOf("content " + std::to_string(i)) });
    makeArchive(path("in.shk"), specs);
    Error error;
    auto archive = archive::PackrillArchive::openReadOnly(path("in.shk"), &error);
    ASSERT_TRUE(archive && archive->readArchive(&error)) << error.message();
    auto items = archive->items(&error);
    ASSERT_TRUE(items);
    for (std::size_t i = 0; i < names.size(); ++i) {
        (*items)[i].fileName = names[i].first;
        (*items)[i].separator = names[i].second;
    }
    PackrillDocument doc;
    ASSERT_TRUE(doc.createArchiveInSituWithItems(*archive, *items, &error)) << error.message();
    const fs::path mirror = fs::canonical(doc.archiveInSituPath());
    std::size_t files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(dir_.path())) {
        // Companions and the mirror's own record-order file are hidden; archives are ours.
        if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.'
            || entry.path().extension() == ".shk")
            continue;
        const auto real = fs::canonical(entry.path());
        EXPECT_EQ(real.string().rfind(mirror.string() + "/", 0), 0u) << real;
        ++files;
    }
    EXPECT_EQ(files, names.size()); // every record has its own file, inside the mirror
    EXPECT_EQ(doc.readFileEntries().size(), names.size()); // and none of them is hidden
}

TEST_F(DocumentTest, EscapedNamesComeBackOnSave)
{
    const std::vector<std::string> names
        = { "..:..:escape", "a::b", ".", "..", ".hidden", "._companion", "x:" };
    std::vector<RecordSpec> specs;
    for (const auto &name : names)
        specs.push_back({ name, ':', bytesOf("content of " + name) });
    makeArchive(path("in.shk"), specs);
    auto doc = open(path("in.shk"));
    EXPECT_EQ(doc->readFileEntries().size(), names.size());
    doc->setOriginalURL(path("out.shk"));
    Error error;
    ASSERT_TRUE(doc->saveDocument(3, &error)) << error.message();
    EXPECT_EQ(recordNames(path("out.shk")), names);
}

TEST_F(DocumentTest, DuplicateNamesAndFileFolderClashesKeepEveryRecord)
{
    makeArchive(path("in.shk"),
        { { "SAME", ':', bytesOf("first") }, { "SAME", ':', bytesOf("second") },
            { "SAME:inner", ':', bytesOf("third") } });
    auto doc = open(path("in.shk"));
    doc->setOriginalURL(path("out.shk"));
    Error error;
    ASSERT_TRUE(doc->saveDocument(0, &error)) << error.message();
    auto back = readBack(path("out.shk"));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].item.fileName, "SAME");
    EXPECT_EQ(back[0].data, bytesOf("first"));
    EXPECT_EQ(back[1].item.fileName, "SAME");
    EXPECT_EQ(back[1].data, bytesOf("second"));
    EXPECT_EQ(back[2].item.fileName, "SAME:inner");
    EXPECT_EQ(back[2].data, bytesOf("third"));
}

TEST_F(DocumentTest, RecordsWithoutForksCommentsAndOptionListsSurvive)
{
    archive::RecordComment comment { "line one\nline two", 400 };
    archive::RecordComment empty { "", 200 };
    std::vector<std::uint8_t> longOptions(60);
    for (std::size_t i = 0; i < longOptions.size(); ++i)
        longOptions[i] = static_cast<std::uint8_t>(i * 7 + 1);
    makeArchive(path("in.shk"),
        { { "EMPTY", ':', {} }, { "RSRC.ONLY", ':', {}, bytesOf("fork"), 0xB3, 0x0100, 5 },
            { "NOTE", ':', bytesOf("text"), std::nullopt, 0x04, 0, 1, comment },
            { "BLANK.NOTE", ':', bytesOf("t"), std::nullopt, 0x04, 0, 1, empty },
            { "OPTIONS", ':', bytesOf("o"), std::nullopt, 0x06, 0x2000, 1, std::nullopt,
                longOptions } });
    auto doc = open(path("in.shk"));
    EXPECT_TRUE(fs::is_regular_file(fs::path(doc->archiveInSituPath()) / "EMPTY"));
    EXPECT_EQ(fs::file_size(fs::path(doc->archiveInSituPath()) / "EMPTY"), 0u);
    doc->setOriginalURL(path("out.shk"));
    Error error;
    ASSERT_TRUE(doc->saveDocument(3, &error)) << error.message();
    auto back = readBack(path("out.shk"));
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back[0].item.fileName, "EMPTY");
    EXPECT_TRUE(back[0].data.empty());
    EXPECT_EQ(back[1].resource, bytesOf("fork"));
    EXPECT_EQ(back[1].item.fileType, 0xB3u);
    EXPECT_EQ(back[1].item.auxType, 0x0100u); // 'PS16' alone would give aux 0
    ASSERT_TRUE(back[2].comment);
    EXPECT_EQ(back[2].comment->text, comment.text);
    EXPECT_EQ(back[2].comment->allocatedSize, 400u);
    ASSERT_TRUE(back[3].comment);
    EXPECT_EQ(back[3].comment->text, "");
    EXPECT_EQ(back[3].comment->allocatedSize, 200u);
    EXPECT_FALSE(back[0].comment);
    EXPECT_EQ(back[4].item.optionListData, longOptions);
    EXPECT_EQ(back[4].item.auxType, 0x2000u);
}

TEST_F(DocumentTest, AnEditedTypeCodeWinsOverTheKeptTypes)
{
    makeArchive(path("in.shk"), { { "PRODOS", ':', bytesOf("sys"), std::nullopt, 0xFF, 0x2000 } });
    auto doc = open(path("in.shk"));
    const fs::path file = fs::path(doc->archiveInSituPath()) / "PRODOS";
    auto attributes = platform::fileAttributes(file);
    ASSERT_TRUE(attributes);
    ASSERT_TRUE(
        core::keptProdosTypes(file, { attributes->hfsTypeCode, attributes->hfsCreatorCode }));
    EXPECT_EQ(doc->arrayOfRootObjects()[0]->auxTypeText(), "$2000");
    // The attribute editor sets new codes: BIN $0800 in the 'p' form.
    attributes->hfsTypeCode = 0x70060800;
    attributes->hfsCreatorCode = core::kCreatorPdos;
    ASSERT_TRUE(platform::setFileAttributes(file, *attributes));
    doc->setOriginalURL(path("out.shk"));
    Error error;
    ASSERT_TRUE(doc->saveDocument(0, &error)) << error.message();
    auto back = readBack(path("out.shk"));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].item.fileType, 0x06u);
    EXPECT_EQ(back[0].item.auxType, 0x0800u);
}

TEST_F(DocumentTest, SaveStoresOnlyVisibleFilesWithABlock)
{
    PackrillDocument doc;
    addMirrorFile(doc, "KEPT", "kept");
    addMirrorFile(doc, "FOLDER/INNER", "inner");
    addMirrorFile(doc, "NO.BLOCK", "foreign", false);
    addMirrorFile(doc, ".HIDDEN", "hidden");
    addMirrorFile(doc, ".HIDDEN.FOLDER/VISIBLE", "visible in hidden folder");
    fs::create_directories(fs::path(doc.archiveInSituPath()) / "EMPTY.FOLDER");
    EXPECT_EQ(relativeMirrorPaths(doc),
        (std::vector<std::string> { ".HIDDEN.FOLDER/VISIBLE", "EMPTY.FOLDER", "FOLDER",
            "FOLDER/INNER", "KEPT", "NO.BLOCK" }));
    // A new document whose file does not exist yet: the first save creates it.
    doc.setOriginalURL(path("new.shk"));
    Error error;
    ASSERT_TRUE(doc.saveDocument(0, &error)) << error.message();
    EXPECT_FALSE(doc.isDirty());
    EXPECT_EQ(recordNames(path("new.shk")),
        (std::vector<std::string> { ".HIDDEN.FOLDER/VISIBLE", "FOLDER/INNER", "KEPT" }));
    // Nothing of the save is left beside the archive.
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(dir_.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { "Quillane", "new.shk" }));
}

TEST_F(DocumentTest, CompressionValueReachesTheLibrary)
{
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    const std::string text(20000, 'A');
    const std::pair<int, std::string> formats[] = { { 0, "unc" }, { 1, "squ" }, { 2, "lz1" },
        { 3, "lz2" }, { 4, "u12" }, { 5, "u16" }, { 6, "dfl" }, { 7, "bzp" } };
    for (const auto &[format, column] : formats) {
        PackrillDocument doc;
        addMirrorFile(doc, "TEXT", text);
        const fs::path out = path("c" + std::to_string(format) + ".shk");
        doc.setOriginalURL(out);
        Error error;
        ASSERT_TRUE(doc.saveDocument(format, &error)) << format << ": " << error.message();
        const auto listing = run({ "nulib2", "-v", out.string() });
        EXPECT_NE(listing.out.find(" " + column), std::string::npos) << format << "\n"
                                                                     << listing.out;
        EXPECT_EQ(readBack(out).at(0).data, bytesOf(text));
    }
    PackrillDocument doc;
    addMirrorFile(doc, "TEXT", text);
    doc.setOriginalURL(path("bad.shk"));
    Error error;
    EXPECT_FALSE(doc.saveDocument(8, &error));
    EXPECT_FALSE(fs::exists(path("bad.shk")));
}

TEST_F(DocumentTest, AFileThatCannotBeAddedFailsTheWholeSave)
{
    makeArchive(path("archive.shk"), { { "ORIGINAL", ':', bytesOf("original") } });
    const auto before = readFile(path("archive.shk"));
    auto doc = open(path("archive.shk"));
    addMirrorFile(*doc, "GOOD", "fine");
    // A disk image of 700 bytes: not a whole number of blocks, so the library refuses it.
    addMirrorFile(*doc, "BAD.DISK", std::string(700, 'd'));
    const fs::path bad = fs::path(doc->archiveInSituPath()) / "BAD.DISK";
    auto block = platform::getExtendedAttribute(bad, platform::kNuFXAttribute);
    core::writeLE16(*block, core::nufxblock::kStorageTypeOffset, 512);
    ASSERT_TRUE(platform::setExtendedAttribute(bad, platform::kNuFXAttribute, *block));
    doc->setIsDirty(true);
    Error error;
    EXPECT_FALSE(doc->saveDocument(3, &error));
    EXPECT_NE(error.failureReason.find("BAD.DISK"), std::string::npos) << error.message();
    EXPECT_NE(error.failureReason.find("512"), std::string::npos) << error.message();
    EXPECT_EQ(error.failureReason.find("GOOD"), std::string::npos) << error.message();
    EXPECT_TRUE(doc->isDirty());
    EXPECT_EQ(readFile(path("archive.shk")), before);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir_.path()))
        ++entries;
    EXPECT_EQ(entries, 2u); // the archive and the work area: no temporary file left
}

TEST_F(DocumentTest, AMissingMirrorFailsTheSaveAndLeavesTheArchive)
{
    makeArchive(path("archive.shk"), { { "ORIGINAL", ':', bytesOf("original") } });
    const auto before = readFile(path("archive.shk"));
    auto doc = open(path("archive.shk"));
    doc->setIsDirty(true);
    fs::remove_all(doc->archiveInSituPath());
    Error error;
    EXPECT_FALSE(doc->saveDocument(3, &error));
    EXPECT_NE(error.message().find("is missing"), std::string::npos) << error.message();
    EXPECT_TRUE(doc->isDirty());
    EXPECT_EQ(readFile(path("archive.shk")), before);
    EXPECT_FALSE(doc->absolutePathnamesOfItems());
    EXPECT_TRUE(doc->readFileEntries().empty());
}

TEST_F(DocumentTest, AnEmptyMirrorIsNotSavedOverAnArchive)
{
    makeArchive(path("archive.shk"), { { "ORIGINAL", ':', bytesOf("original") } });
    const auto before = readFile(path("archive.shk"));
    auto doc = open(path("archive.shk"));
    doc->clearMirror();
    Error error;
    EXPECT_FALSE(doc->saveDocument(3, &error));
    EXPECT_EQ(readFile(path("archive.shk")), before);
}

TEST_F(DocumentTest, SaveKeepsTheArchivesPermissionsAndReplacesTheFileALinkNames)
{
    makeArchive(path("real.shk"), { { "ORIGINAL", ':', bytesOf("original") } });
    fs::permissions(path("real.shk"), fs::perms(0640));
    fs::create_symlink(path("real.shk"), path("link.shk"));
    auto doc = open(path("link.shk"));
    addMirrorFile(*doc, "ADDED", "added");
    Error error;
    ASSERT_TRUE(doc->saveDocument(3, &error)) << error.message();
    EXPECT_TRUE(fs::is_symlink(path("link.shk")));
    EXPECT_EQ(recordNames(path("real.shk")), (std::vector<std::string> { "ORIGINAL", "ADDED" }));
    EXPECT_EQ(fs::status(path("real.shk")).permissions() & fs::perms::all, fs::perms(0640));
}

TEST_F(DocumentTest, OpenRefusesMissingFilesFoldersAndDamagedArchives)
{
    PackrillDocument doc;
    Error error;
    EXPECT_FALSE(doc.readFromURL(path("missing.shk"), &error));
    EXPECT_NE(error.message().find("no such file"), std::string::npos) << error.message();
    EXPECT_FALSE(doc.readFromURL(dir_.path(), &error));

    makeArchive(path("good.shk"),
        { { "A", ':', std::vector<std::uint8_t>(5000, 'x') }, { "B", ':', bytesOf("b") } });
    auto bytes = readFile(path("good.shk"));
    writeFile(path("truncated.shk"), std::vector<unsigned char>(bytes.begin(), bytes.begin() + 40));
    // The records are stored uncompressed, so the middle of the file is A's data, which its
    // thread CRC covers.
    auto flipped = bytes;
    flipped[flipped.size() / 2] ^= 0xFF;
    ASSERT_EQ(bytes[bytes.size() / 2], 'x');
    writeFile(path("flipped.shk"), flipped);
    writeFile(path("garbage.shk"), std::vector<unsigned char>(300, 0x55));
    // Nothing of a record left, or no archive at all: refused, nothing half-filled.
    for (const char *name : { "truncated.shk", "garbage.shk" }) {
        PackrillDocument damaged;
        Error why;
        EXPECT_FALSE(damaged.readFromURL(path(name), &why)) << name;
        EXPECT_FALSE(why.message().empty()) << name;
        EXPECT_TRUE(fs::is_empty(damaged.archiveInSituPath())) << name;
    }
    // A record whose data fails its CRC: the archive opens read-only with the intact record in
    // the mirror and the damaged one as a row of its own, never as a file without its data.
    PackrillDocument damaged;
    Error why;
    ASSERT_TRUE(damaged.readFromURL(path("flipped.shk"), &why)) << why.message();
    ASSERT_TRUE(damaged.damage());
    EXPECT_TRUE(damaged.isReadOnly());
    EXPECT_EQ(damaged.damage()->intactRecords, 1u);
    EXPECT_EQ(damaged.damage()->expectedRecords, 2u);
    ASSERT_EQ(damaged.damage()->damaged.size(), 1u);
    EXPECT_EQ(damaged.damage()->damaged[0].name, "A");
    EXPECT_EQ(damaged.damage()->damaged[0].reason, "data CRC mismatch in its data fork");
    EXPECT_FALSE(fs::exists(fs::path(damaged.archiveInSituPath()) / "A"));
    EXPECT_TRUE(fs::exists(fs::path(damaged.archiveInSituPath()) / "B"));
    ASSERT_EQ(damaged.arrayOfRootObjects().size(), 2u);
    EXPECT_TRUE(damaged.arrayOfRootObjects()[0]->isDamaged());
    EXPECT_FALSE(damaged.arrayOfRootObjects()[1]->isDamaged());
    EXPECT_FALSE(damaged.saveDocument(0, &why));
    EXPECT_EQ(readFile(path("flipped.shk")), flipped) << "the damaged file is never written";
}

// A read-only archive file (no write permission, even for root) opens read-only: it can be
// browsed, and a save is refused with its own reason instead of rewriting the file.
TEST_F(DocumentTest, ReadOnlyArchiveOpensReadOnly)
{
    makeArchive(path("ro.shk"), { { "A", ':', bytesOf("a") } });
    makeArchive(path("rw.shk"), { { "A", ':', bytesOf("a") } });
    fs::permissions(path("ro.shk"), fs::perms(0444));
    const auto before = fs::last_write_time(path("ro.shk"));
    PackrillDocument doc;
    Error error;
    ASSERT_TRUE(doc.readFromURL(path("ro.shk"), &error)) << error.message();
    EXPECT_TRUE(doc.isReadOnly());
    ASSERT_EQ(doc.arrayOfRootObjects().size(), 1u);
    doc.setIsDirty(true);
    EXPECT_FALSE(doc.saveDocument(0, &error));
    EXPECT_NE(error.failureReason.find("read-only"), std::string::npos) << error.message();
    EXPECT_EQ(fs::last_write_time(path("ro.shk")), before);

    PackrillDocument writable;
    ASSERT_TRUE(writable.readFromURL(path("rw.shk"), &error)) << error.message();
    EXPECT_FALSE(writable.isReadOnly());
}

TEST_F(DocumentTest, TreeRecordsComeFromTheMirrorFiles)
{
    PackrillDocument doc;
    addMirrorFile(doc, "PLAIN", std::string(100, 'p'), false);
    const fs::path plain = fs::path(doc.archiveInSituPath()) / "PLAIN";
    ASSERT_TRUE(platform::setExtendedAttribute(
        plain, platform::kResourceForkAttribute, std::vector<std::uint8_t>(50, 'r')));
    addMirrorFile(doc, "DIR/INSIDE", "x");
    auto records = doc.readFileEntries();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].pathName, "DIR/INSIDE");
    EXPECT_EQ(records[0].format, "ProDOS");
    EXPECT_EQ(records[1].pathName, "PLAIN");
    EXPECT_EQ(records[1].size, 150u);
    EXPECT_EQ(records[1].access, "dnb-wr");
    EXPECT_EQ(records[1].format, "Unknown");
    EXPECT_EQ(records[1].fileTypeText, "NON"); // no codes, file-system ID 0
    doc.rebuildTree();
    ASSERT_EQ(doc.arrayOfRootObjects().size(), 2u);
    const auto &folder = *doc.arrayOfRootObjects()[0];
    EXPECT_EQ(folder.pathName(), "DIR/");
    EXPECT_EQ(folder.fileTypeText(), "DIR");
    EXPECT_EQ(folder.size(), 0u);
    EXPECT_EQ(folder.auxTypeText(), "");
    EXPECT_FALSE(core::NUTreeRecord::initWithPath("/elsewhere/x", doc.archiveInSituPath()));
}

// A save rebuilds the records but keeps what wraps them: a self-extracting stub, a Binary II
// header, or both.
TEST_F(DocumentTest, SaveKeepsTheArchivesWrapper)
{
    struct Case {
        const char *file;
        std::vector<std::uint8_t> leadingBytes;
    };
    const Case cases[] = {
        { "made:wrapped/plain.sea", {} }, // the stub's own first bytes, compared below
        { "made:wrapped/plain.bxy", { 0x0A, 0x47, 0x4C } },
        { "made:wrapped/plain.bse", { 0x0A, 0x47, 0x4C } },
        { "ciderpress2/GSHK11.SEA", {} },
        { "ciderpress2/Samples.BXY", { 0x0A, 0x47, 0x4C } },
        { "ciderpress2/DIcEd.BSE", { 0x0A, 0x47, 0x4C } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const auto found = caseArchive(c.file);
        if (!found)
            continue; // the corpus's cases need the corpus
        const fs::path original = *found;
        const fs::path copy = path(original.filename().string());
        fs::copy_file(original, copy);
        // The corpus is read-only; a copy to be saved over must not be (it would open read-only).
        fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
        const std::vector<std::uint8_t> before = readFile(copy);
        auto doc = open(copy);
        Error error;
        ASSERT_TRUE(doc->saveDocument(3, &error)) << error.message();
        const std::vector<std::uint8_t> after = readFile(copy);
        ASSERT_GE(after.size(), 64u);
        if (!c.leadingBytes.empty()) {
            EXPECT_TRUE(std::equal(c.leadingBytes.begin(), c.leadingBytes.end(), after.begin()));
        }
        // The self-extracting stub comes back as it was up to the archive lengths it holds at
        // offsets 11938, 11946 and 12001, which the library brings up to date.
        const std::string name = c.file;
        const std::size_t stub = name.ends_with(".SEA") || name.ends_with(".sea") ? 11938 : 3;
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + stub, after.begin()));
        EXPECT_EQ(recordNames(copy), recordNames(original));
        if (onPath("nulib2")) {
            EXPECT_EQ(run({ "nulib2", "-i", copy.string() }).exitCode, 0);
        }
    }
}

// A save after a change copies the untouched records as they are (they stay first, in their
// order) and writes the changed and new ones after them; what the archive holds is the same as
// after a full save.
TEST_F(DocumentTest, ASaveAfterAChangeRewritesOnlyWhatChanged)
{
    std::vector<RecordSpec> specs;
    for (const char *name : { "A", "B", "DIR:C", "DIR:D", "E" })
        specs.push_back({ name, ':', bytesOf(std::string(3000, name[0]) + name) });
    specs[4].resource = bytesOf("fork of E");
    makeArchive(path("in.shk"), specs);
    auto doc = open(path("in.shk"));
    const fs::path mirror(doc->archiveInSituPath());
    // An attribute edit on B, new content for C, D removed, F added.
    auto attributes = platform::fileAttributes(mirror / "B");
    ASSERT_TRUE(attributes);
    attributes->hfsTypeCode = 0x70060800;
    attributes->hfsCreatorCode = core::kCreatorPdos;
    ASSERT_TRUE(platform::setFileAttributes(mirror / "B", *attributes));
    {
        std::ofstream out(mirror / "DIR" / "C", std::ios::app);
        out << " and more";
    }
    fs::remove(mirror / "DIR" / "D");
    addMirrorFile(*doc, "F", "new file");
    // The two halves change C and F at different moments: fixed dates keep a clock tick
    // between them out of the comparison below.
    auto pinDates = [](const fs::path &root) {
        for (const fs::path &file : { root / "DIR" / "C", root / "F" }) {
            auto dates = platform::fileAttributes(file);
            ASSERT_TRUE(dates);
            dates->creationDate = 1'500'000'000;
            dates->modificationDate = 1'600'000'000;
            ASSERT_TRUE(platform::setFileAttributes(file, *dates));
        }
    };
    pinDates(mirror);

    // A save of the same mirror to another file rebuilds every record, in the mirror's order.
    doc->setOriginalURL(path("full.shk"));
    Error error;
    ASSERT_TRUE(doc->saveDocument(3, &error)) << error.message();
    EXPECT_EQ(
        recordNames(path("full.shk")), (std::vector<std::string> { "A", "B", "DIR:C", "E", "F" }));
    // Saved where it was opened from (after a fresh open state, as a new document would have),
    // A and E are copied, the rest follow.
    doc = open(path("in.shk"));
    const fs::path again(doc->archiveInSituPath());
    ASSERT_TRUE(platform::setFileAttributes(again / "B", *attributes));
    {
        std::ofstream out(again / "DIR" / "C", std::ios::app);
        out << " and more";
    }
    fs::remove(again / "DIR" / "D");
    addMirrorFile(*doc, "F", "new file");
    pinDates(again);
    ASSERT_TRUE(doc->saveDocument(3, &error)) << error.message();
    EXPECT_EQ(
        recordNames(path("in.shk")), (std::vector<std::string> { "A", "E", "B", "DIR:C", "F" }));

    // Both hold the same records, forks, types and dates.
    auto byName = [](std::vector<RecordRead> records) {
        for (auto &r : records)
            std::replace(r.item.fileName.begin(), r.item.fileName.end(), ':', '/');
        std::sort(records.begin(), records.end(),
            [](const auto &a, const auto &b) { return a.item.fileName < b.item.fileName; });
        return records;
    };
    const auto full = byName(readBack(path("full.shk")));
    const auto incremental = byName(readBack(path("in.shk")));
    ASSERT_EQ(full.size(), incremental.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
        SCOPED_TRACE(full[i].item.fileName);
        EXPECT_EQ(incremental[i].item.fileName, full[i].item.fileName);
        EXPECT_EQ(incremental[i].data, full[i].data);
        EXPECT_EQ(incremental[i].resource, full[i].resource);
        EXPECT_EQ(incremental[i].item.fileType, full[i].item.fileType);
        EXPECT_EQ(incremental[i].item.auxType, full[i].item.auxType);
        EXPECT_EQ(incremental[i].item.modificationDateTime, full[i].item.modificationDateTime);
        EXPECT_EQ(incremental[i].item.creationDateTime, full[i].item.creationDateTime);
    }
    EXPECT_EQ(full.at(1).item.fileType, 0x06u); // B's edit is in both
    if (onPath("nulib2")) {
        const fs::path fullTree = path("x-full"), incrementalTree = path("x-incremental");
        fs::create_directories(fullTree);
        fs::create_directories(incrementalTree);
        ASSERT_EQ(
            run({ "sh", "-c",
                    "cd '" + fullTree.string() + "' && nulib2 -xe '" + path("full.shk").string()
                        + "' >/dev/null && cd '" + incrementalTree.string() + "' && nulib2 -xe '"
                        + path("in.shk").string() + "' >/dev/null && diff -r '" + fullTree.string()
                        + "' '" + incrementalTree.string() + "'" })
                .exitCode,
            0);
    }

    // Another save with nothing changed keeps everything where it is. A save in another
    // compression writes again the records stored compressed (B and C, in LZW/2); those stored
    // without compression (the fixture's, and F, too short to shrink) are kept.
    ASSERT_TRUE(doc->saveDocument(3, &error)) << error.message();
    EXPECT_EQ(
        recordNames(path("in.shk")), (std::vector<std::string> { "A", "E", "B", "DIR:C", "F" }));
    ASSERT_TRUE(doc->saveDocument(6, &error)) << error.message();
    EXPECT_EQ(
        recordNames(path("in.shk")), (std::vector<std::string> { "A", "E", "F", "B", "DIR:C" }));
    EXPECT_EQ(readBack(path("in.shk")).at(3).data, full.at(1).data);
}

// A mirror that does not come from the archive on disk any more (replaced behind the
// document's back) is saved whole.
TEST_F(DocumentTest, AnArchiveReplacedSinceTheOpenIsRebuiltWhole)
{
    makeArchive(path("in.shk"), { { "A", ':', bytesOf("first") }, { "B", ':', bytesOf("b") } });
    auto doc = open(path("in.shk"));
    makeArchive(
        path("other.shk"), { { "B", ':', bytesOf("other b") }, { "A", ':', bytesOf("x") } });
    fs::rename(path("other.shk"), path("in.shk"));
    addMirrorFile(*doc, "C", "c");
    Error error;
    ASSERT_TRUE(doc->saveDocument(3, &error)) << error.message();
    const auto back = readBack(path("in.shk"));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].item.fileName, "A");
    EXPECT_EQ(back[0].data, bytesOf("first"));
    EXPECT_EQ(back[1].data, bytesOf("b"));
}

// Cancelling (the progress dialogs' button sets the flag) stops an open with an empty mirror
// and a save with the archive as it was and nothing left beside it.
TEST_F(DocumentTest, CancelledOpenAndSaveLeaveNothingBehind)
{
    makeArchive(path("in.shk"), { { "A", ':', bytesOf("a") }, { "DIR:B", ':', bytesOf("b") } });
    const auto before = readFile(path("in.shk"));
    std::atomic<bool> cancel { true };
    {
        PackrillDocument doc;
        doc.setCancelFlag(&cancel);
        Error error;
        EXPECT_FALSE(doc.readFromURL(path("in.shk"), &error));
        EXPECT_EQ(error.code, kUserCancelledError);
        EXPECT_TRUE(fs::is_empty(doc.archiveInSituPath())) << "no mirror is left";
    }
    auto doc = open(path("in.shk"));
    addMirrorFile(*doc, "C", "c");
    // A whole save (to another file) and one that would copy records, both stopped.
    for (const fs::path &target : { path("other.shk"), path("in.shk") }) {
        doc->setOriginalURL(target);
        doc->setCancelFlag(&cancel);
        Error error;
        EXPECT_FALSE(doc->saveDocument(3, &error));
        EXPECT_EQ(error.code, kUserCancelledError) << error.message();
    }
    EXPECT_EQ(readFile(path("in.shk")), before);
    EXPECT_FALSE(fs::exists(path("other.shk")));
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(dir_.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { "Quillane", "in.shk" }));
    // Without the flag the same document saves.
    cancel = false;
    Error error;
    ASSERT_TRUE(doc->saveDocument(3, &error)) << error.message();
    EXPECT_EQ(recordNames(path("in.shk")), (std::vector<std::string> { "A", "DIR:B", "C" }));
}

// A cancel that arrives while the work runs (here from the progress report of the k-th step,
// as the dialog's button would): the open stops with nothing of the mirror left once the
// document goes, the save with the archive byte for byte as it was and no work file beside
// it; the document still saves afterwards.
TEST_F(DocumentTest, CancelPartWayThroughOpenAndSaveLeavesNothingBehind)
{
    constexpr std::size_t kRecords = 48;
    std::vector<RecordSpec> files;
    for (std::size_t i = 0; i < kRecords; ++i)
        files.push_back(
            { "F" + std::to_string(i % 4) + ":G" + std::to_string(i % 3) + ":T" + std::to_string(i),
                ':', std::vector<std::uint8_t>(300 + 97 * i, std::uint8_t('a' + i % 26)) });
    makeArchive(path("in.shk"), files);
    const auto before = readFile(path("in.shk"));
    const auto onlyTheArchiveIsLeft = [&] {
        std::vector<std::string> left;
        for (const auto &entry : fs::directory_iterator(dir_.path()))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        return left == std::vector<std::string> { "Quillane", "in.shk" };
    };

    for (const std::size_t stopAt : { std::size_t(1), kRecords / 2 }) {
        SCOPED_TRACE("open stopped at record " + std::to_string(stopAt));
        std::atomic<bool> cancel = false;
        std::atomic<std::size_t> furthest = 0;
        fs::path mirror;
        {
            PackrillDocument doc;
            doc.setCancelFlag(&cancel);
            doc.setProgressHandler([&](std::size_t done, std::size_t total) {
                EXPECT_EQ(total, kRecords);
                std::size_t seen = furthest;
                while (done > seen && !furthest.compare_exchange_weak(seen, done)) { }
                if (done >= stopAt)
                    cancel = true;
            });
            mirror = doc.archiveInSituPath();
            Error error;
            EXPECT_FALSE(doc.readFromURL(path("in.shk"), &error));
            EXPECT_EQ(error.code, kUserCancelledError) << error.message();
            EXPECT_TRUE(fs::is_empty(mirror)) << "the files written so far are gone";
            EXPECT_TRUE(doc.arrayOfRootObjects().empty());
        }
        // Each worker finishes at most the record it is on.
        EXPECT_LT(furthest.load(), kRecords) << "the open stopped";
        EXPECT_FALSE(fs::exists(mirror)) << "no mirror folder is left";
        EXPECT_EQ(readFile(path("in.shk")), before);
        EXPECT_TRUE(onlyTheArchiveIsLeft());
        EXPECT_TRUE(document::WorkArea::waitForBackgroundRemovals(std::chrono::seconds(30)));
        EXPECT_TRUE(fs::is_empty(path("Quillane"))) << "what was written is gone too";
    }

    auto doc = open(path("in.shk"));
    addMirrorFile(*doc, "NEW", "new");
    // Steps 1..n read the mirror's files, n+1..2n are the library writing them.
    const std::size_t entries = kRecords + 1;
    struct Case {
        const char *target;
        std::size_t stopAt;
    };
    for (const Case &c : { Case { "other.shk", 1 }, Case { "other.shk", entries + 1 },
             Case { "in.shk", entries / 2 }, Case { "in.shk", entries + 1 } }) {
        SCOPED_TRACE(
            std::string("save into ") + c.target + " stopped at step " + std::to_string(c.stopAt));
        std::atomic<bool> cancel = false;
        std::size_t furthest = 0;
        doc->setOriginalURL(path(c.target));
        doc->setCancelFlag(&cancel);
        doc->setProgressHandler([&](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, 2 * entries);
            furthest = std::max(furthest, done);
            if (done >= c.stopAt)
                cancel = true;
        });
        Error error;
        EXPECT_FALSE(doc->saveDocument(3, &error));
        EXPECT_EQ(error.code, kUserCancelledError) << error.message();
        EXPECT_GE(furthest, c.stopAt) << "the cancel came part-way";
        EXPECT_EQ(readFile(path("in.shk")), before);
        EXPECT_FALSE(fs::exists(path("other.shk")));
        EXPECT_TRUE(onlyTheArchiveIsLeft());
    }
    doc->setCancelFlag(nullptr);
    doc->setProgressHandler({});
    doc->setOriginalURL(path("in.shk"));
    Error error;
    ASSERT_TRUE(doc->saveDocument(3, &error)) << error.message();
    EXPECT_EQ(recordNames(path("in.shk")).size(), kRecords + 1);
}

// Placing the names of many records takes a while before anything is written; it reports
// (nothing done yet) as it goes, and a cancel there stops it at once: no name is placed after
// the next look at the flag, and no file is written.
TEST_F(DocumentTest, CancelWhilePlanningStopsBeforeAnyFileIsWritten)
{
    constexpr std::size_t kRecords = 2000;
    std::vector<RecordSpec> files;
    for (std::size_t i = 0; i < kRecords; ++i)
        files.push_back({ "D" + std::to_string(i % 10) + ":F" + std::to_string(i), ':', {} });
    makeArchive(path("in.shk"), files);
    for (const std::size_t stopAt : { std::size_t(1), std::size_t(2) }) {
        SCOPED_TRACE("cancelled at planning report " + std::to_string(stopAt));
        std::atomic<bool> cancel = false;
        std::atomic<std::size_t> planning = 0, written = 0; // reported from several threads
        PackrillDocument doc;
        doc.setCancelFlag(&cancel);
        doc.setProgressHandler([&](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, kRecords);
            if (done > 0) {
                ++written;
                return;
            }
            if (++planning == stopAt)
                cancel = true;
        });
        Error error;
        EXPECT_FALSE(doc.readFromURL(path("in.shk"), &error));
        EXPECT_EQ(error.code, kUserCancelledError) << error.message();
        EXPECT_EQ(planning.load(), stopAt) << "no name was placed after the cancel";
        EXPECT_EQ(written.load(), 0u);
        EXPECT_TRUE(fs::is_empty(doc.archiveInSituPath()));
    }
    // Without a cancel the planning reports several times, and the open succeeds.
    std::atomic<std::size_t> planning = 0;
    PackrillDocument doc;
    doc.setProgressHandler([&](std::size_t done, std::size_t) {
        if (done == 0)
            ++planning;
    });
    Error error;
    ASSERT_TRUE(doc.readFromURL(path("in.shk"), &error)) << error.message();
    EXPECT_GT(planning.load(), 2u);
    EXPECT_EQ(doc.arrayOfRootObjects().size(), 10u);
}

// A cancel after every file is written (as the dialog's button would, from the report that
// begins each later step: marks, record order, open state, tree, disk images, the list of
// files): the open stops before that step, fails cancelled, keeps nothing of what it made and
// empties the mirror at once (the files go in the background).
TEST_F(DocumentTest, CancelAfterTheFilesAreWrittenStopsBeforeTheNextStep)
{
    std::vector<RecordSpec> files;
    for (int i = 0; i < 30; ++i)
        files.push_back(
            { "D" + std::to_string(i % 3) + ":E" + std::to_string(i % 5) + ":F" + std::to_string(i),
                ':', bytesOf("contents " + std::to_string(i)) });
    makeArchive(path("in.shk"), files);
    const auto before = readFile(path("in.shk"));

    // Counts the reports that say every record is done; the cancel comes at the `stopAt`-th.
    struct Run {
        bool opened = false;
        Error error;
        std::size_t lateReports = 0;
        bool mirrorEmpty = false;
        bool treeEmpty = false;
        bool noFileList = false;
        fs::path mirror;
    };
    const auto openCancelledAt = [&](std::size_t stopAt) {
        Run run;
        std::atomic<bool> cancel = false;
        std::atomic<std::size_t> late = 0;
        {
            PackrillDocument doc;
            doc.setCancelFlag(&cancel);
            doc.setProgressHandler([&](std::size_t done, std::size_t total) {
                if (done == total && ++late == stopAt)
                    cancel = true;
            });
            run.mirror = fs::path(doc.archiveInSituPath()).parent_path();
            run.opened = doc.readFromURL(path("in.shk"), &run.error);
            run.mirrorEmpty = fs::is_empty(doc.archiveInSituPath());
            run.treeEmpty = doc.arrayOfRootObjects().empty();
            run.noFileList = !doc.allFileEntries().has_value();
        }
        run.lateReports = late;
        return run;
    };

    const Run whole = openCancelledAt(0);
    ASSERT_TRUE(whole.opened) << whole.error.message();
    // The last record's report, then one before each step after the writing.
    ASSERT_GE(whole.lateReports, 7u);
    for (std::size_t stopAt = 1; stopAt <= whole.lateReports; ++stopAt) {
        SCOPED_TRACE("cancelled at report " + std::to_string(stopAt) + " of "
            + std::to_string(whole.lateReports));
        const Run run = openCancelledAt(stopAt);
        EXPECT_FALSE(run.opened);
        EXPECT_EQ(run.error.code, kUserCancelledError) << run.error.message();
        EXPECT_EQ(run.lateReports, stopAt) << "no step began after the cancel";
        EXPECT_TRUE(run.mirrorEmpty) << "the mirror is empty when the open returns";
        EXPECT_TRUE(run.treeEmpty);
        EXPECT_TRUE(run.noFileList);
        EXPECT_FALSE(fs::exists(run.mirror));
        EXPECT_TRUE(document::WorkArea::waitForBackgroundRemovals(std::chrono::seconds(30)));
        EXPECT_TRUE(fs::is_empty(path("Quillane"))) << "nothing of the open is left";
        EXPECT_EQ(readFile(path("in.shk")), before);
    }
}
