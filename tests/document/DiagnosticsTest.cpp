// SPDX-License-Identifier: Apache-2.0
// Every layer reports through one sink (base/Diagnostics.h): the archive and core code without
// Qt, and the application's log. A test that installs its own sink sees all of their lines.

#include "DocumentFixtures.h"

#include "base/Diagnostics.h"
#include "core/filetypes/AppleFileType.h"
#include "core/item/NuFXAttributeBlock.h"
#include "core/item/PackrillArchiveItem.h"
#include "core/tree/NUTree.h"
#include "core/viewers/PreviewFileCheck.h"
#include "document/Log.h"
#include "document/PackrillDocument.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/DiagnosticsCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quillane;
namespace fs = std::filesystem;

namespace {

class Diagnostics : public ::testing::Test {
protected:
    std::vector<std::string> lines() const { return capture_.lines(); }
    bool sawLineContaining(const std::string &text)
    {
        for (const auto &line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    test::DiagnosticsCapture capture_;
};

} // namespace

TEST_F(Diagnostics, TheLogWritesThroughTheSinkOneLineAtATime)
{
    document::Log::line("first");
    document::Log::line("second\n");
    document::Log::line("");
    EXPECT_EQ(lines(), (std::vector<std::string> { "first", "second", "" }));
}

TEST_F(Diagnostics, CoreReportsThroughTheSink)
{
    test::TempDir dir;
    std::uint32_t type = 1, aux = 1;
    EXPECT_FALSE(core::checkFileAtPath(dir / "absent", type, aux));
    EXPECT_EQ(lines(),
        std::vector<std::string> {
            "The file type of " + (dir / "absent").string() + " cannot be read" });

    capture_.clear();
    core::NUTreeRecord folder;
    folder.pathName = "DIR/";
    folder.fileTypeText = "DIR";
    core::NUTreeRecord file;
    file.pathName = "DIR/F";
    file.fileTypeText = "TXT";
    const auto roots = core::NUTree::buildFromRecords({ folder, file });
    ASSERT_TRUE(roots);
    ASSERT_EQ(roots->size(), 1u);
    roots->front()->printFlatList();
    EXPECT_EQ(lines(),
        (std::vector<std::string> { "Folder:DIR  fullPath:DIR/", "  Leaf:F  fullPath:DIR/F" }));

    // The file type table's dump: one report per line, the same text as the stream form.
    capture_.clear();
    const auto types = core::AppleFileType::fromResource();
    types.dump();
    std::ostringstream direct;
    types.dump(direct);
    std::string joined;
    for (const auto &line : lines())
        joined += line + "\n";
    EXPECT_GT(lines().size(), 10u);
    EXPECT_EQ(joined, direct.str());
}

// A record whose attribute block announces a longer option list than the block has room for,
// with no copy of the whole list beside it, is saved with what it has, and the archive layer
// says so.
TEST_F(Diagnostics, TheArchiveLayerReportsThroughTheSink)
{
    test::TempDir dir;
    test::TemporaryTmpdir tmpdir(dir.path());
    const fs::path archive = dir / "a.shk";
    test::makeArchive(archive, { { "KEEP", ':', test::bytesOf("kept") } });
    document::PackrillDocument doc;
    Error error;
    ASSERT_TRUE(doc.readFromURL(archive, &error)) << error.message();

    const fs::path file = fs::path(doc.archiveInSituPath()) / "SHORT";
    test::writeFile(file, test::bytesOf("short"));
    core::PackrillArchiveItem item;
    item.fileSysID = 1;
    item.fileSysInfo = '/';
    item.access = 0xE3;
    item.optionListSize = static_cast<std::uint16_t>(core::nufxblock::kOptionListCapacity + 4);
    ASSERT_TRUE(
        platform::setExtendedAttribute(file, platform::kNuFXAttribute, item.extendedAttributes()));
    ASSERT_TRUE(doc.saveDocument(&error)) << error.message();
    EXPECT_TRUE(sawLineContaining("Option list of SHORT holds only "
        + std::to_string(core::nufxblock::kOptionListCapacity) + " of its "
        + std::to_string(core::nufxblock::kOptionListCapacity + 4) + " bytes"))
        << testing::PrintToString(lines());
}

TEST(DiagnosticsSink, NullRestoresStandardError)
{
    const diagnostics::Sink before = diagnostics::setSink(nullptr);
    EXPECT_EQ(diagnostics::setSink(before), &diagnostics::writeToStandardError);
}
