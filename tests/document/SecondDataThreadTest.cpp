// SPDX-License-Identifier: Apache-2.0
// A record with a second data thread (NufxLib reads such records, but neither it nor the mirror
// can hold the second one): the archive opens with the first data fork shown, a save keeps the
// record untouched by copying it, and a save that would have to write the record from its
// file refuses, naming it, and leaves the archive as it was. Nothing is dropped silently.
#include "DocumentFixtures.h"

#include "document/MirrorAttributes.h"
#include "document/PackrillDocument.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quillane;
using namespace quillane::test;
using document::PackrillDocument;
namespace fs = std::filesystem;

namespace {

class SecondDataThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive_ = dir_ / "two.shk";
        makeArchive(archive_,
            { { "TWIN", ':', bytesOf("first data"), bytesOf("second data") },
                { "OTHER", ':', bytesOf("other") } });
        ASSERT_TRUE(makeSecondDataThread(archive_, 0));
        ASSERT_EQ(dataForkThreadCounts(archive_), (std::vector<std::size_t> { 2, 1 }));
        original_ = readFile(archive_);
    }

    std::unique_ptr<PackrillDocument> open()
    {
        auto doc = std::make_unique<PackrillDocument>();
        Error error;
        EXPECT_TRUE(doc->readFromURL(archive_, &error)) << error.message();
        return doc;
    }
    fs::path mirrorFile(const PackrillDocument &doc, const std::string &name) const
    {
        return fs::path(doc.archiveInSituPath()) / name;
    }

    TempDir dir_;
    TemporaryTmpdir tmpdir_ { dir_.path() };
    fs::path archive_;
    std::vector<unsigned char> original_;
};

TEST_F(SecondDataThread, TheFixtureIsAnArchiveOtherToolsRead)
{
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    const auto listed = run({ "nulib2", "-v", archive_.string() });
    EXPECT_EQ(listed.exitCode, 0) << listed.out << listed.err;
    const auto tested = run({ "nulib2", "-i", archive_.string() });
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
}

TEST_F(SecondDataThread, OpensWithItsFirstDataForkAndAMark)
{
    auto doc = open();
    const fs::path twin = mirrorFile(*doc, "TWIN");
    EXPECT_EQ(readFile(twin), bytesOf("first data"));
    EXPECT_FALSE(platform::getExtendedAttribute(twin, platform::kResourceForkAttribute));
    EXPECT_EQ(platform::getExtendedAttribute(twin, document::kExtraDataThreadsAttribute),
        std::optional<std::vector<std::uint8_t>>(bytesOf("1")));
    EXPECT_FALSE(platform::getExtendedAttribute(
        mirrorFile(*doc, "OTHER"), document::kExtraDataThreadsAttribute));
}

// Saved unchanged into its own archive, or with another record changed: the record is
// copied as it is, both data threads and all.
TEST_F(SecondDataThread, ASaveKeepsTheRecordWhileItIsUnchanged)
{
    auto doc = open();
    Error error;
    ASSERT_TRUE(doc->saveDocument(0, &error)) << error.message();
    EXPECT_EQ(dataForkThreadCounts(archive_), (std::vector<std::size_t> { 2, 1 }));

    writeFile(mirrorFile(*doc, "OTHER"), bytesOf("other, changed"));
    ASSERT_TRUE(doc->saveDocument(0, &error)) << error.message();
    EXPECT_EQ(dataForkThreadCounts(archive_), (std::vector<std::size_t> { 2, 1 }));
    const auto back = readBack(archive_);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].data, bytesOf("first data"));
    EXPECT_EQ(back[1].data, bytesOf("other, changed"));
    if (onPath("nulib2")) {
        const auto tested = run({ "nulib2", "-i", archive_.string() });
        EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    }
}

// Every way a save would write the record anew: its content or attributes changed, or a
// save into another file. Each fails naming the record; the archive stays byte for byte.
TEST_F(SecondDataThread, ASaveThatWouldWriteTheRecordAnewRefusesNamingIt)
{
    struct Case {
        const char *label;
        void (*change)(PackrillDocument &doc, const fs::path &dir);
        const char *target; // empty: the archive itself
    };
    const Case cases[] = {
        { "content changed",
            [](PackrillDocument &doc, const fs::path &) {
                writeFile(fs::path(doc.archiveInSituPath()) / "TWIN", bytesOf("edited"));
            },
            "" },
        { "type changed",
            [](PackrillDocument &doc, const fs::path &) {
                const fs::path twin = fs::path(doc.archiveInSituPath()) / "TWIN";
                auto attributes = platform::fileAttributes(twin);
                ASSERT_TRUE(attributes);
                attributes->hfsTypeCode = 0x70060000;
                ASSERT_TRUE(platform::setFileAttributes(twin, *attributes));
            },
            "" },
        { "saved into another file", [](PackrillDocument &, const fs::path &) {}, "copy.shk" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        auto doc = open();
        c.change(*doc, dir_.path());
        fs::path target = archive_;
        if (*c.target) {
            target = dir_ / c.target;
            doc->setOriginalURL(target);
        }
        Error error;
        EXPECT_FALSE(doc->saveDocument(0, &error));
        EXPECT_NE(error.message().find("TWIN"), std::string::npos) << error.message();
        EXPECT_NE(error.message().find("second data thread"), std::string::npos) << error.message();
        EXPECT_EQ(readFile(archive_), original_);
        if (*c.target) {
            EXPECT_FALSE(fs::exists(target));
        }
        // Nothing of the save is left beside the archive.
        std::size_t entries = 0;
        for (const auto &entry : fs::directory_iterator(dir_.path()))
            entries += entry.path().filename() != "Quillane";
        EXPECT_EQ(entries, 1u);
    }
}

} // namespace
