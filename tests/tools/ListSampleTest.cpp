// SPDX-License-Identifier: Apache-2.0
// The sample archive the build makes from samples/, as users first see it.
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillane::test {
namespace {

// Lists the built sample archive as JSON and compares each record with a fixed table and with the
// sizes of the source files it was made from. The records are matched by position, so the order in
// the archive counts as well as the content. Without a built sample the test is skipped, and
// nulib2 gives a second opinion where it is installed.
TEST(ListCommand, SampleArchiveHoldsTheSampleFiles)
{
    const auto tool = binaryPath("quillane-tool");
    // tools/quillane-tool/quillane-tool -> samples/Sample.shk in the same build folder
    const auto sample = tool.parent_path().parent_path().parent_path() / "samples" / "Sample.shk";
    if (!std::filesystem::exists(sample))
        GTEST_SKIP() << "the sample archive has not been built (target quillane_sample)";
    const CommandResult listed = run({ tool.string(), "list", "--json", sample.string() });
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const auto records = nlohmann::json::parse(listed.out).at("records");
    // Has to stop the test on any other count, because the loop below uses the record index to
    // read the four-entry table.
    ASSERT_EQ(records.size(), 4u);

    const auto samples = testDataDir().parent_path().parent_path() / "samples" / "files";
    struct Expected {
        const char *name;
        unsigned fileType, auxType;
        const char *file, *rsrc;
    };
    // A null last column marks a record without a resource fork; only CHIME has one.
    const Expected expected[] = {
        { "HELLO", 0xFC, 0x0801, "HELLO", nullptr },
        { "README", 0x04, 0, "README", nullptr },
        { "CHIME", 0x06, 0x0300, "CHIME", "CHIME.rsrc" },
        { "DOCS:ABOUT", 0x04, 0, "DOCS/ABOUT", nullptr },
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto &r = records[i];
        const Expected &e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(r["fileName"], e.name);
        EXPECT_EQ(r["separator"], ":");
        EXPECT_EQ(r["fileType"], e.fileType);
        EXPECT_EQ(r["auxType"], e.auxType);
        // The size comes from the source file at run time, so editing a sample's text needs no
        // change here once the archive is rebuilt.
        EXPECT_EQ(r["dataForkUncompressedSize"], std::filesystem::file_size(samples / e.file));
        if (e.rsrc) {
            EXPECT_EQ(
                r["resourceForkUncompressedSize"], std::filesystem::file_size(samples / e.rsrc));
            // Storage type 5 marks a file with a resource fork, so it is checked only in this
            // branch.
            EXPECT_EQ(r["storageType"], 5);
        } else {
            EXPECT_EQ(r["resourceForkUncompressedSize"], 0);
        }
    }
    // Index 1 is README, whose name the loop has already compared.
    EXPECT_EQ(records[1]["comment"], "Start here.");
    if (onPath("nulib2")) {
        const CommandResult integrity = run({ "nulib2", "-i", sample.string() });
        EXPECT_EQ(integrity.exitCode, 0) << integrity.out << integrity.err;
    }
}

} // namespace
} // namespace quillane::test
