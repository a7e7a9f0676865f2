// SPDX-License-Identifier: Apache-2.0
// A full save with enough to compress writes its records in several archives at once, each on
// its own thread, and joins them: the result holds every record, in order, as one archive
// written in one piece would, and a failure anywhere leaves the old archive and no parts.
#include "DocumentFixtures.h"
#include "core/item/NuFXAttributeBlock.h"
#include "core/item/PackrillArchiveItem.h"
#include "document/OpenState.h"
#include "document/PackrillDocument.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace quillane;
using namespace quillane::test;
using document::PackrillDocument;
namespace fs = std::filesystem;

namespace {

class PartedSaveTest : public ::testing::Test {
protected:
    fs::path path(const std::string &name) const { return dir_ / name; }

    // 48 records of 20-40 KB of words (no thread NufxLib would store uncompressed), a few
    // with resource forks or comments, in three folders: enough for several parts.
    void makeSource(const fs::path &archive)
    {
        std::mt19937 random(18);
        const char *words[] = { "apple ", "prodos ", "shrink ", "volume ", "catalog ", "disk " };
        std::vector<RecordSpec> specs;
        for (int i = 0; i < 48; ++i) {
            std::string text;
            const std::size_t size = 20000 + random() % 20000;
            while (text.size() < size)
                text += words[random() % 6];
            RecordSpec spec { "F" + std::to_string(i % 3) + ":T" + std::to_string(i), ':',
                bytesOf(text) };
            spec.fileType = 0x04 + i % 3;
            spec.auxType = std::uint32_t(i);
            if (i % 7 == 0)
                spec.resource = bytesOf(text.substr(0, 3000));
            if (i % 11 == 0)
                spec.comment = archive::RecordComment { "note " + std::to_string(i), 64 };
            specs.push_back(std::move(spec));
        }
        makeArchive(archive, specs);
    }

    std::unique_ptr<PackrillDocument> open(const fs::path &archive)
    {
        auto doc = std::make_unique<PackrillDocument>();
        Error error;
        EXPECT_TRUE(doc->readFromURL(archive, &error)) << error.message();
        return doc;
    }

    // Nothing beside the archives but the work area: no part of a save stayed.
    void expectOnly(const std::set<std::string> &names)
    {
        std::set<std::string> found;
        for (const auto &entry : fs::directory_iterator(dir_.path()))
            found.insert(entry.path().filename().string());
        found.erase("Quillane");
        EXPECT_EQ(found, names);
    }

    TempDir dir_;
    TemporaryTmpdir tmpdir_ { dir_.path() };
};

void expectSameRecords(const std::vector<RecordRead> &saved, const std::vector<RecordRead> &source)
{
    ASSERT_EQ(saved.size(), source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        SCOPED_TRACE(source[i].item.fileName);
        EXPECT_EQ(saved[i].item.fileName, source[i].item.fileName);
        EXPECT_EQ(saved[i].data, source[i].data);
        EXPECT_EQ(saved[i].resource, source[i].resource);
        EXPECT_EQ(saved[i].comment.has_value(), source[i].comment.has_value());
        if (saved[i].comment && source[i].comment) {
            EXPECT_EQ(saved[i].comment->text, source[i].comment->text);
        }
        EXPECT_EQ(saved[i].item.fileType, source[i].item.fileType);
        EXPECT_EQ(saved[i].item.auxType, source[i].item.auxType);
        EXPECT_EQ(saved[i].item.modificationDateTime, source[i].item.modificationDateTime);
    }
}

} // namespace

TEST_F(PartedSaveTest, EveryCompressionHoldsTheRecordsInOrderAndNulib2ReadsIt)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: the save is written in one piece";
    makeSource(path("source.shk"));
    const auto source = readBack(path("source.shk"));
    auto doc = open(path("source.shk"));
    for (const int format : { 0, 2, 3, 6, 7 }) {
        SCOPED_TRACE(format);
        const fs::path saved = path("saved-" + std::to_string(format) + ".shk");
        doc->setOriginalURL(saved);
        std::size_t reports = 0;
        doc->setProgressHandler([&](std::size_t, std::size_t) { ++reports; });
        Error error;
        ASSERT_TRUE(doc->saveDocument(format, &error)) << error.message();
        EXPECT_GT(reports, 0u);
        expectSameRecords(readBack(saved), source);
        if (onPath("nulib2")) {
            EXPECT_EQ(run({ "nulib2", "-v", saved.string() }).exitCode, 0);
            EXPECT_EQ(run({ "nulib2", "-i", saved.string() }).exitCode, 0);
            const fs::path tree = path("x" + std::to_string(format));
            fs::create_directories(tree);
            EXPECT_EQ(run({ "sh", "-c",
                              "cd '" + tree.string() + "' && nulib2 -xe '" + saved.string() + "'" })
                          .exitCode,
                0);
            // NuLib2 names the file after its record, with its types: T1#050001.
            EXPECT_EQ(readFile(tree / "F1" / "T1#050001"), source[1].data);
            fs::remove_all(tree);
        }
        fs::remove(saved);
    }
    expectOnly({ "source.shk" });
}

TEST_F(PartedSaveTest, ASaveOverThePlainArchiveKeepsItsCreationDate)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: the save is written in one piece";
    makeSource(path("source.shk"));
    const auto source = readBack(path("source.shk"));
    const auto before = readFile(path("source.shk"));
    auto doc = open(path("source.shk"));
    // Without the open's state nothing tells which records are unchanged: every one is
    // written anew (as after another program replaced the archive).
    fs::remove(fs::path(doc->archiveInSituPath()) / document::kOpenStateFile);
    doc->setIsDirty(true);
    Error error;
    ASSERT_TRUE(doc->saveDocument(7, &error)) << error.message();
    const auto after = readFile(path("source.shk"));
    expectSameRecords(readBack(path("source.shk")), source);
    ASSERT_GE(after.size(), 48u);
    EXPECT_TRUE(std::equal(before.begin() + 12, before.begin() + 20, after.begin() + 12));
    EXPECT_NE(after, before);
    expectOnly({ "source.shk" });
}

TEST_F(PartedSaveTest, AFailureOrACancelInOnePartLeavesTheArchiveAndNoParts)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: the save is written in one piece";
    makeSource(path("source.shk"));
    const auto before = readFile(path("source.shk"));
    {
        auto doc = open(path("source.shk"));
        // A disk image of 700 bytes in the middle: not a whole number of blocks, refused.
        const fs::path bad = fs::path(doc->archiveInSituPath()) / "F1" / "T22";
        writeFile(bad, std::vector<std::uint8_t>(700, 'd'));
        auto block = platform::getExtendedAttribute(bad, platform::kNuFXAttribute);
        ASSERT_TRUE(block);
        core::writeLE16(*block, core::nufxblock::kStorageTypeOffset, 512);
        ASSERT_TRUE(platform::setExtendedAttribute(bad, platform::kNuFXAttribute, *block));
        doc->setIsDirty(true);
        Error error;
        EXPECT_FALSE(doc->saveDocument(7, &error));
        EXPECT_NE(error.failureReason.find("T22"), std::string::npos) << error.message();
        EXPECT_EQ(error.failureReason.find("T21"), std::string::npos) << error.message();
        EXPECT_EQ(readFile(path("source.shk")), before);
        expectOnly({ "source.shk" });
    }
    {
        auto doc = open(path("source.shk"));
        std::atomic<bool> cancel { false };
        doc->setCancelFlag(&cancel);
        // Cancelled once a few files are read, while the parts are being written.
        doc->setProgressHandler([&](std::size_t done, std::size_t) {
            if (done >= 4)
                cancel = true;
        });
        doc->setIsDirty(true);
        Error error;
        EXPECT_FALSE(doc->saveDocument(7, &error));
        EXPECT_EQ(error.code, kUserCancelledError) << error.message();
        EXPECT_EQ(readFile(path("source.shk")), before);
        expectOnly({ "source.shk" });
    }
}
