// SPDX-License-Identifier: Apache-2.0
#include "document/PackrillDocument.h"
#include "support/NulibTree.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace quillane;

namespace {

// Extended records whose resource fork is empty ("d0r0", "dNr0") stay extended through a
// save: nulib2 extracts the same files, the empty "r" forks among them.
TEST(EmptyForksTest, ExtendedRecordsWithEmptyResourceForksSurviveASave)
{
    QUILLANE_REQUIRE_CORPUS();
    if (!test::onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    const fs::path original = *test::corpusDir() / "ciderpress2" / "gshk-empty-forks.shk";
    test::TempDir dir;
    const fs::path archive = dir / "forks.shk";
    fs::copy_file(original, archive);
    // The corpus is read-only; a copy to be saved over must not be (it would open read-only).
    fs::permissions(archive, fs::perms::owner_write, fs::perm_options::add);

    std::string why;
    const auto before = test::nulibExtractTree(original, &why);
    ASSERT_TRUE(before) << why;
    ASSERT_TRUE(before->count("d0r0#040000r")) << "the corpus file is not the one expected";
    ASSERT_TRUE(before->count("dNr0#040000r"));

    for (const int compression : { 0, 2 }) {
        document::PackrillDocument document;
        Error error;
        ASSERT_TRUE(document.readFromURL(archive, &error)) << error.message();
        document.setIsDirty(true);
        ASSERT_TRUE(document.saveDocument(compression, &error)) << error.message();
        const auto integrity = test::run({ "nulib2", "-i", archive.string() });
        EXPECT_EQ(integrity.exitCode, 0) << integrity.out << integrity.err;
        const auto after = test::nulibExtractTree(archive, &why);
        ASSERT_TRUE(after) << why;
        EXPECT_EQ(*after, *before) << "compression " << compression;
    }
}

} // namespace
