// SPDX-License-Identifier: Apache-2.0
#include "EditFixtures.h"

#include "core/tree/KeptProdosTypes.h"
#include "core/tree/NUTreeRecord.h"
#include "core/viewers/PreviewFileCheck.h"
#include "document/PackrillDocument.h"
#include "document/edit/ArchiveEditor.h"
#include "document/edit/AttributeEditing.h"
#include "document/edit/EditDelegate.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace quillane;
using namespace quillane::test::edit;
using namespace quillane::document::edit;

namespace {

// Follows one file through the ways in and out of an archive's mirror and checks that its ProDOS
// file type and aux type arrive unchanged. The parameterised test drops a file typed $06/$0803,
// changes it to the case's pair, then looks at the mirror file, the tree node, a fresh record, the
// preview check, an extracted copy, a copy in a second document and the archive after a save and
// reopen. The steps share one editor and one entry, so later checks rely on the earlier edits
// having left the pair in place.
struct TypeCase {
    const char *label;
    std::uint32_t fileType;
    std::uint32_t auxType;
    const char *typeText;
    const char *auxText;
};

// Types whose HFS codes drop the aux type ('PSYS', 'PS16'): every reader and writer of a
// mirror file must see the exact pair.
class ExactTypesTest : public ::testing::TestWithParam<TypeCase> {
protected:
    // Reads the pair from the file on disk, not from a tree node. A failed ASSERT leaves only this
    // helper and the calling test goes on, so the stage name is what tells the failures apart.
    void expectExact(const fs::path &file, const char *where)
    {
        const auto &param = GetParam();
        const auto types = core::exactProdosTypes(file);
        ASSERT_TRUE(types) << where;
        EXPECT_EQ(types->fileType, param.fileType) << where;
        EXPECT_EQ(types->auxType, param.auxType) << where;
    }
};

TEST_P(ExactTypesTest, EveryPathKeepsTheAuxType)
{
    const auto &param = GetParam();
    test::TempDir dir;
    FileSpec program;
    program.data = std::string(64, '\x4C');
    program.typeCode = 0x70060803; // BIN $0803
    program.creatorCode = 0x70646F73;
    makeFile(dir / "desk" / "PROG", program);

    const fs::path archive = dir / "types.shk";
    document::PackrillDocument document;
    // The document starts with no file behind it; the save further down writes here, and the fresh
    // open reads the same path.
    document.setOriginalURL(archive);
    AlwaysReplace delegate;
    ArchiveEditor editor(document, delegate);
    ASSERT_TRUE(editor.handleDropsFromFinder({ dir / "desk" / "PROG" }, nullptr));
    auto *entry = childNamed(editor, nullptr, "PROG");
    ASSERT_TRUE(entry);
    const fs::path file = editor.mirrorPathOf(*entry);

    // The attribute editor: BIN $0803 to the exact type, then shown back exactly.
    AttributeChange change;
    change.fileType = param.fileType;
    change.auxType = param.auxType;
    ASSERT_EQ(editor.applyAttributes({ entry }, change), 1u);
    const auto shown = readAttributeValues(file);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->fileType, param.fileType);
    EXPECT_EQ(shown->auxType, param.auxType);
    // An aux edit alone is not ignored.
    AttributeChange auxOnly;
    // $2000 becomes $2001 and $0100 becomes $0101 while the file type stays the same. The count of
    // 1 shows that the editor took this as a real change.
    auxOnly.auxType = param.auxType + 1;
    ASSERT_EQ(editor.applyAttributes({ entry }, auxOnly), 1u);
    EXPECT_EQ(readAttributeValues(file)->auxType, param.auxType + 1);
    // The pair has to go back to the case's values, since the checks from here on compare with
    // them.
    auxOnly.auxType = param.auxType;
    ASSERT_EQ(editor.applyAttributes({ entry }, auxOnly), 1u);
    expectExact(file, "after the editor");

    // The tree and the preview choice.
    EXPECT_EQ(entry->fileTypeText(), param.typeText);
    EXPECT_EQ(entry->auxTypeText(), param.auxText);
    // The record is built anew from the path, so its text comes from the file and not from the
    // node checked just before.
    const auto record = core::NUTreeRecord::initWithPath(file, document.archiveInSituPath());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->auxTypeText, param.auxText);
    // Neither case has a zero in its pair, so a check that succeeds without filling these in still
    // fails the test.
    std::uint32_t fileType = 0, auxType = 0;
    ASSERT_TRUE(core::checkFileAtPath(file, fileType, auxType));
    EXPECT_EQ(fileType, param.fileType);
    EXPECT_EQ(auxType, param.auxType);

    // Out of the mirror (Extract, drag-out) and into another window's mirror.
    fs::create_directories(dir / "out");
    ASSERT_TRUE(editor.copyItemAtNode(*entry, dir / "out"));
    expectExact(dir / "out" / "PROG", "extracted");
    document::PackrillDocument other;
    AlwaysReplace otherDelegate;
    ArchiveEditor otherEditor(other, otherDelegate);
    ASSERT_TRUE(otherEditor.handleInterDocumentDrops(document, { "PROG" }, nullptr));
    auto *copied = childNamed(otherEditor, nullptr, "PROG");
    ASSERT_TRUE(copied);
    expectExact(otherEditor.mirrorPathOf(*copied), "copied to another window");
    EXPECT_EQ(copied->auxTypeText(), param.auxText);

    // The save, read back by a fresh open.
    Error error;
    ASSERT_TRUE(document.saveDocument(0, &error)) << error.message();
    document::PackrillDocument reopened;
    ASSERT_TRUE(reopened.readFromURL(archive, &error)) << error.message();
    ArchiveEditor reopenedEditor(reopened, delegate);
    auto *saved = childNamed(reopenedEditor, nullptr, "PROG");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->auxTypeText(), param.auxText);
    expectExact(reopenedEditor.mirrorPathOf(*saved), "saved and reopened");

    // Back to a type the codes hold, then to the lossy type with aux 0: no stale aux type.
    change.fileType = 0x06;
    change.auxType = 0x0803;
    ASSERT_EQ(editor.applyAttributes({ entry }, change), 1u);
    change.fileType = param.fileType;
    change.auxType = 0;
    ASSERT_EQ(editor.applyAttributes({ entry }, change), 1u);
    // A leftover $0803 from the step before, or the case's own aux type from the first edit, would
    // show here instead of 0.
    EXPECT_EQ(core::exactProdosTypes(file)->auxType, 0u);
}

// The aux text has four digits, so 0x0100 must read "$0100" with its leading zero. The label
// becomes the end of the test's name and must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Types, ExactTypesTest,
    ::testing::Values(TypeCase { "SYS", 0xFF, 0x2000, "SYS", "$2000" },
        TypeCase { "S16", 0xB3, 0x0100, "S16", "$0100" }),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
