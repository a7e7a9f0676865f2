// SPDX-License-Identifier: Apache-2.0
#include "support/ArchiveFixtures.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include "plugins/common/CoreConversions.h"
#include "reader/PackrillArchive.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>

using namespace quillane;

namespace {

// Holds the reader to what archives on disk contain: names, wrapper kinds, disk image sizes and
// comments. The tests open a path with initWithPath, run archiveItems to parse the records, and
// then read the items. The first test takes its expected names from nulib2's own listing, apart
// from one archive whose answer is written down here. Wrapper kinds come from a table in which an
// unlisted archive counts as plain. Tests that depend on nulib2 are skipped without it, and cases
// from the corpus are passed over when it is absent.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    // getline drops the newline and adds no empty entry for a final one: "A\nB\n" gives two lines,
    // and empty text gives none.
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// Where the reader and nulib2 see different things, and why.
const std::map<std::string, std::vector<std::string>> kExpectedOtherwise = {
    // A Binary II file with two NuFX members: nulib2 lists the members, the reader (looking for
    // one archive behind the wrapper) the records of the first.
    { "ciderpress2/mislabeled_bny.shk", { "HP.NOTES" } },
};

// Keyed by the label from archiveLabel. An archive missing from this table is expected to be
// kPlainArchive, so a new wrapped archive needs a row here.
const std::map<std::string, std::int32_t> kWrapperKinds = {
    { "ciderpress2/Samples.BXY", reader::kBinaryIIArchive },
    { "shrinkitreader-sembiance/2SD402.BXY", reader::kBinaryIIArchive },
    { "shrinkitreader-sembiance/HCIIGS_1.1-2of6.bxy", reader::kBinaryIIArchive },
    { "ciderpress2/mislabeled_bny.shk", reader::kBinaryIIArchive },
    { "shrinkitreader-asimov/PHREAK.AWAY.2.1.SHK", reader::kBinaryIIArchive },
    { "shrinkitreader-asimov/TIC.DEMO.SHK", reader::kBinaryIIArchive },
    { "ciderpress2/GSHK11.SEA", reader::kSelfExtractingArchive },
    { "ciderpress2/DIcEd.BSE", reader::kSelfExtractingBinaryIIArchive },
    { "made/wrapped/plain.bxy", reader::kBinaryIIArchive },
    { "made/wrapped/plain.sea", reader::kSelfExtractingArchive },
    { "made/wrapped/plain.bse", reader::kSelfExtractingBinaryIIArchive },
};

// The made archives, then the corpus where it is present.
TEST(ReaderCorpus, NamesAgreeWithNulib2InBothVariants)
{
    // The expected names come from running the tool, so without it there is nothing to compare
    // with.
    if (!test::onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    const auto archives = test::testArchives();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(archives.empty());
    for (const auto &path : archives) {
        const std::string name = test::archiveLabel(path);
        SCOPED_TRACE(name);
        std::vector<std::string> expected;
        // The written-down answer replaces the listing altogether; nulib2 is not run for such an
        // archive.
        if (const auto found = kExpectedOtherwise.find(name); found != kExpectedOtherwise.end()) {
            expected = found->second;
        } else {
            // Run once per archive, outside the loop over configurations, so both configurations
            // are held to the same list.
            const auto listing = test::run({ "nulib2", "-t", path.string() });
            ASSERT_EQ(listing.exitCode, 0) << listing.err;
            expected = lines(listing.out);
        }
        for (const auto &config :
            { plugin::previewReaderConfig(), plugin::importerReaderConfig() }) {
            auto archive = reader::PackrillArchive::initWithPath(path, config);
            ASSERT_NE(archive, nullptr);
            const auto kind = kWrapperKinds.find(name);
            EXPECT_EQ(archive->kind(),
                kind == kWrapperKinds.end() ? reader::kPlainArchive : kind->second);
            // archiveItems has to succeed before items() is read below. Its own result serves for
            // the count alone, because the order compared with nulib2 is that of items().
            const auto sorted = archive->archiveItems();
            ASSERT_TRUE(sorted);
            EXPECT_EQ(sorted->size(), archive->total_records());
            std::vector<std::string> inFileOrder;
            for (const auto &item : *archive->items()) {
                // Stops before the dereference on the next line when a record has no name.
                ASSERT_TRUE(item.fileName);
                inFileOrder.push_back(*item.fileName);
                EXPECT_FALSE(item.modificationDateTime.empty());
                EXPECT_EQ(item.fileType.size(), 3u);
            }
            // Comparing whole vectors also catches a wrong order, a missing name or a repeated
            // one.
            EXPECT_EQ(inFileOrder, expected);
        }
    }
}

TEST(ReaderCorpus, KnownRecordDetails)
{
    if (!test::onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    // Expected figures for an archive holding a single disk image. With 512-byte blocks, 280
    // blocks give 143360 bytes and 1600 blocks give 819200.
    struct Case {
        const char *archive;
        const char *item;
        std::uint32_t dataSize;
        std::uint32_t totalSize;
        bool hasResourceFork;
    };
    // Disk image sizes come from their blocks, whatever the thread claims (nulib2 -v lists
    // these three as 143360, 143360 and 819200).
    // The made disk archive holds one 280-block image that nulib2 -k stored.
    const Case cases[] = {
        { "made:nulib2/disk.shk", nullptr, 143360, 143360, false },
        { "nulib.com/shrinkit.sdk", nullptr, 143360, 143360, false },
        { "ciderpress2/SIMPLE.DOS.SDK", nullptr, 143360, 143360, false },
        { "shrinkitreader-asimov/PRIME3.BBS.D3.SHK", nullptr, 819200, 819200, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.archive);
        const auto path = test::caseArchive(c.archive);
        if (!path)
            continue; // the corpus's cases need the corpus
        auto archive = reader::PackrillArchive::initWithPath(*path, plugin::previewReaderConfig());
        ASSERT_NE(archive, nullptr);
        const auto items = archive->archiveItems();
        ASSERT_TRUE(items);
        // Exactly one item is required before front() is used, which would be undefined on an
        // empty list.
        ASSERT_EQ(items->size(), 1u);
        // The data fork alone and the item's total are checked separately; for these images both
        // come to the same number.
        EXPECT_EQ(items->front().dataDescriptor.uncompressedSize, c.dataSize);
        EXPECT_EQ(items->front().totalSize, c.totalSize);
    }
}

TEST(ReaderCorpus, CommentsOfMadeArchive)
{
    if (!test::onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    auto archive = reader::PackrillArchive::initWithPath(
        test::madeArchive("nulib2/comments.shk"), plugin::previewReaderConfig());
    ASSERT_NE(archive, nullptr);
    // Called for its effect: it fills the list that items() returns on the next lines.
    ASSERT_TRUE(archive->archiveItems());
    ASSERT_EQ(archive->items()->size(), 2u);
    const auto &first = (*archive->items())[0];
    const auto &second = (*archive->items())[1];
    ASSERT_TRUE(first.comments);
    ASSERT_TRUE(second.comments);
    // Compares the opening 21 characters, so whatever follows them is left open. A comment shorter
    // than that fails the comparison instead of throwing, since substr from 0 accepts a short
    // string.
    EXPECT_EQ(first.comments->substr(0, 21), "A comment on the text") << *first.comments;
    EXPECT_EQ(second.comments->substr(0, 20), "And one on the bytes") << *second.comments;
}

// A comment of several lines keeps its line breaks (CR, as ShrinkIt stores them): in an
// archive our writer makes here, and in LHAExtractor's source archive of the corpus.
TEST(ReaderCorpus, CommentsWithLineBreaks)
{
    // Declared first so that the directory outlives the archive written into it and the reader
    // that opens it.
    test::TempDir dir;
    const auto made = dir / "comment.shk";
    {
        Error error;
        // The enclosing block destroys the writer's handle after the flush, before the reader
        // opens the same file.
        auto handle = archive::PackrillArchive::create(made.string(), &error);
        ASSERT_TRUE(handle) << error.message();
        std::uint32_t index = 0;
        // Sets index to the new record, which addComment needs to attach the comment to it.
        ASSERT_TRUE(handle->addItemWithForks(test::fileItem("NOTES", ':', 4, 0),
            test::textBytes(300, 1), std::nullopt, &error, &index));
        // The text goes in with LF breaks, while the case table below looks for CR, so the
        // conversion is part of what is tested.
        ASSERT_TRUE(handle->addComment(index, "Made here\nSecond line\nThird", 0, &error))
            << error.message();
        ASSERT_TRUE(handle->flush(&error)) << error.message();
    }
    const struct {
        std::filesystem::path archive;
        const char *line; // a line and its break, somewhere in the first record's comment
    } cases[] = {
        { made, "Made here\rSecond line\r" },
        { test::corpusDir().value_or("") / "shrinkitreader-asimov/LHAExtractor.2.1.0.src.shk",
            "LHA Extractor\r" },
    };
    for (const auto &c : cases) {
        if (!std::filesystem::exists(c.archive))
            continue; // the corpus is absent
        SCOPED_TRACE(c.archive.string());
        auto archive
            = reader::PackrillArchive::initWithPath(c.archive, plugin::previewReaderConfig());
        ASSERT_NE(archive, nullptr);
        ASSERT_TRUE(archive->archiveItems());
        const auto &first = archive->items()->front();
        ASSERT_TRUE(first.comments);
        // A substring search ignores what surrounds the line. For the made archive it covers the
        // first two lines with their breaks and leaves "Third" unchecked.
        EXPECT_NE(first.comments->find(c.line), std::string::npos) << *first.comments;
    }
}

} // namespace
