// SPDX-License-Identifier: Apache-2.0
#include "document/PackrillDocument.h"
#include "support/ArchiveFixtures.h"
#include "support/NulibTree.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace fs = std::filesystem;
using namespace quillane;

namespace {

// The six records GS/ShrinkIt's own archive of them holds: data fork empty or not ("d0"/"dN"),
// then no resource fork, an empty one ("r0") or one with bytes ("rN").
struct ForkCase {
    const char *name;
    std::size_t data;
    std::optional<std::size_t> rsrc;
};
constexpr ForkCase kForks[] = {
    { "d0", 0, std::nullopt },
    { "d0r0", 0, 0 },
    { "d0rN", 0, 10 },
    { "dN", 8, std::nullopt },
    { "dNr0", 8, 0 },
    { "dNrN", 8, 10 },
};

// The records written by nulib2 (NAME#040000 and NAME#040000r files, -e).
bool writeWithNulib2(const fs::path &archive, const test::TempDir &dir)
{
    const fs::path files = dir / "files";
    fs::create_directories(files);
    std::vector<std::string> args { "sh", "-c", "cd \"$1\" && shift && exec nulib2 -ae \"$@\"",
        "sh", files.string(), archive.string() };
    for (const ForkCase &c : kForks) {
        const std::string name = std::string(c.name) + "#040000";
        test::writeFile(files / name, std::vector<unsigned char>(c.data, 'd'));
        args.push_back(name);
        if (c.rsrc) {
            test::writeFile(files / (name + "r"), std::vector<unsigned char>(*c.rsrc, 'r'));
            args.push_back(name + "r");
        }
    }
    return test::run(args).exitCode == 0;
}

// The same records by our writer.
bool writeWithOurWriter(const fs::path &archive)
{
    std::vector<test::RecordCase> cases;
    for (const ForkCase &c : kForks) {
        std::optional<std::vector<std::uint8_t>> rsrc;
        if (c.rsrc)
            rsrc = std::vector<std::uint8_t>(*c.rsrc, 'r');
        cases.push_back(
            test::fileCase(c.name, 0x04, 0, std::vector<std::uint8_t>(c.data, 'd'), rsrc));
    }
    std::string why;
    return test::writeRecords(archive.string(), cases, 0, &why);
}

// Extended records whose resource fork is empty ("d0r0", "dNr0") stay extended through a
// save: nulib2 extracts the same files, the empty "r" forks among them. The records come from
// nulib2, from our writer, and from GS/ShrinkIt (the corpus's, where it is present).
TEST(EmptyForksTest, ExtendedRecordsWithEmptyResourceForksSurviveASave)
{
    if (!test::onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    for (const char *maker : { "nulib2", "ours", "GS/ShrinkIt" }) {
        SCOPED_TRACE(maker);
        test::TempDir dir;
        const fs::path archive = dir / "forks.shk";
        const std::string made = maker;
        if (made == "nulib2") {
            ASSERT_TRUE(writeWithNulib2(archive, dir));
        } else if (made == "ours") {
            ASSERT_TRUE(writeWithOurWriter(archive));
        } else {
            const auto corpus = test::corpusDir();
            const fs::path original
                = corpus ? *corpus / "ciderpress2" / "gshk-empty-forks.shk" : "";
            if (!corpus || !fs::exists(original))
                continue; // the corpus is not present
            fs::copy_file(original, archive);
            // The corpus is read-only; a copy to be saved over must not be (it would open
            // read-only).
            fs::permissions(archive, fs::perms::owner_write, fs::perm_options::add);
        }

        std::string why;
        const auto before = test::nulibExtractTree(archive, &why);
        ASSERT_TRUE(before) << why;
        ASSERT_TRUE(before->count("d0r0#040000r")) << "the archive is not the one expected";
        ASSERT_TRUE(before->count("dNr0#040000r"));
        ASSERT_FALSE(before->count("dN#040000r"));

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
}

} // namespace
