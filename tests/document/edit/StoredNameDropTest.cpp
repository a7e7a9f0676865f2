// SPDX-License-Identifier: Apache-2.0
#include "EditFixtures.h"

#include "document/PackrillDocument.h"
#include "document/edit/ArchiveEditor.h"
#include "document/edit/EditDelegate.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using namespace quillane;
using namespace quillane::test::edit;
using namespace quillane::document::edit;

namespace {

std::vector<std::string> namesIn(ArchiveEditor &editor, core::NUTreeObject *folder)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < editor.childCount(folder); ++i)
        names.push_back(editor.childAt(folder, i)->fileName());
    std::sort(names.begin(), names.end());
    return names;
}

FileSpec textFile(const std::string &data)
{
    FileSpec spec;
    spec.data = data;
    spec.typeCode = 0x54455854; // 'TEXT'
    spec.creatorCode = 0x70646F73; // 'pdos'
    return spec;
}

// A file whose name Mac OS Roman cannot write made every later save fail; it is now stored
// under its mapped name from the moment it arrives, and the archive saves and reads back.
TEST(StoredNameDropTest, DroppedNamesAreMappedAndTheArchiveSaves)
{
    test::TempDir dir;
    makeFile(dir / "desk" / "caf\u00E9\u2013\u65E5\u672C.txt", textFile("one\r"));
    makeFile(dir / "desk" / "Dossier \u0219" / "s\u0327a\u0301.txt", textFile("two\r"));
    makeFile(dir / "desk" / "plain", textFile("three\r"));

    const fs::path archive = dir / "names.shk";
    {
        document::PackrillDocument document;
        ASSERT_TRUE(document.hasMirror());
        document.setOriginalURL(archive);
        AlwaysReplace delegate;
        ArchiveEditor editor(document, delegate);
        ASSERT_TRUE(editor.handleDropsFromFinder(
            { dir / "desk" / "caf\u00E9\u2013\u65E5\u672C.txt", dir / "desk" / "Dossier \u0219",
                dir / "desk" / "plain" },
            nullptr));
        EXPECT_EQ(namesIn(editor, nullptr),
            (std::vector<std::string> { "Dossier s", "caf\u00E9\u2013__.txt", "plain" }));
        auto *folder = childNamed(editor, nullptr, "Dossier s");
        ASSERT_TRUE(folder);
        EXPECT_EQ(namesIn(editor, folder), (std::vector<std::string> { "s\u00E1.txt" }));
        EXPECT_EQ(
            contents(editor.mirrorPathOf(*childNamed(editor, folder, "s\u00E1.txt"))), "two\r");
        Error error;
        ASSERT_TRUE(document.saveDocument(0, &error)) << error.message();
    }

    if (test::onPath("nulib2")) {
        const auto integrity = test::run({ "nulib2", "-i", archive.string() });
        EXPECT_EQ(integrity.exitCode, 0) << integrity.out << integrity.err;
    }
    document::PackrillDocument reopened;
    Error error;
    ASSERT_TRUE(reopened.readFromURL(archive, &error)) << error.message();
    AlwaysReplace delegate;
    ArchiveEditor editor(reopened, delegate);
    EXPECT_EQ(namesIn(editor, nullptr),
        (std::vector<std::string> { "Dossier s", "caf\u00E9\u2013__.txt", "plain" }));
    auto *folder = childNamed(editor, nullptr, "Dossier s");
    ASSERT_TRUE(folder);
    EXPECT_EQ(namesIn(editor, folder), (std::vector<std::string> { "s\u00E1.txt" }));
}

// A record that opens with a leading separator (NufxLib refuses to write such a name) is shown
// and saved without it, so that the rest of the archive can still be saved.
TEST(StoredNameDropTest, RecordWithLeadingSeparatorOpensUnderAWritableName)
{
    test::TempDir dir;
    makeFile(dir / "desk" / "XLEAD", textFile("lead\r"));
    makeFile(dir / "desk" / "OTHER", textFile("other\r"));
    const fs::path archive = dir / "lead.shk";
    {
        document::PackrillDocument document;
        document.setOriginalURL(archive);
        AlwaysReplace delegate;
        ArchiveEditor editor(document, delegate);
        ASSERT_TRUE(editor.handleDropsFromFinder(
            { dir / "desk" / "XLEAD", dir / "desk" / "OTHER" }, nullptr));
        Error error;
        ASSERT_TRUE(document.saveDocument(0, &error)) << error.message();
    }
    // The filename thread is plain bytes without a checksum: turn "XLEAD" into "/LEAD" ("/"
    // is the separator of files dropped without an archive block of their own).
    auto bytes = test::readFile(archive);
    const std::string marker = "XLEAD";
    auto found = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    ASSERT_NE(found, bytes.end());
    *found = '/';
    test::writeFile(archive, bytes);

    document::PackrillDocument reopened;
    Error error;
    ASSERT_TRUE(reopened.readFromURL(archive, &error)) << error.message();
    AlwaysReplace delegate;
    ArchiveEditor editor(reopened, delegate);
    EXPECT_EQ(namesIn(editor, nullptr), (std::vector<std::string> { "LEAD", "OTHER" }));
    reopened.setIsDirty(true);
    ASSERT_TRUE(reopened.saveDocument(0, &error)) << error.message();
    if (test::onPath("nulib2")) {
        const auto integrity = test::run({ "nulib2", "-i", archive.string() });
        EXPECT_EQ(integrity.exitCode, 0) << integrity.out << integrity.err;
        const auto listing = test::run({ "nulib2", "-t", archive.string() });
        EXPECT_NE(listing.out.find("LEAD"), std::string::npos) << listing.out;
        EXPECT_EQ(listing.out.find("/LEAD"), std::string::npos) << listing.out;
    }
}

} // namespace
