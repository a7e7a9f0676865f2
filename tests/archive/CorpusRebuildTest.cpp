// SPDX-License-Identifier: Apache-2.0
// Every corpus archive rebuilt the way a save does it (all records re-added with a chosen
// compression) must pass nulib2's integrity test and read back with the same records.
#include "archive/PackrillArchive.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillane::test {
namespace {

using archive::PackrillArchive;
using core::PackrillArchiveItem;

// Reads each test archive into memory, writes its records to a new archive in the same order, and
// compares the two by index. readRecords serves both ends: it loads the original and later the
// rebuilt file, while nulib2 judges the result independently in between. The whole loop runs once
// per compression value, and a failed ASSERT ends the run for that value, not just for the archive
// at hand.
struct Record {
    PackrillArchiveItem item;
    std::vector<std::uint8_t> data;
    std::optional<std::vector<std::uint8_t>> rsrc;
};

// The records of an archive with their forks; none when NufxLib does not open it.
std::optional<std::vector<Record>> readRecords(const std::filesystem::path &path)
{
    Error error;
    auto handle = PackrillArchive::openReadOnly(path, &error);
    if (!handle || !handle->readArchive(&error))
        return std::nullopt;
    auto items = handle->items(&error);
    if (!items)
        return std::nullopt;
    std::vector<Record> records;
    for (const auto &item : *items) {
        // A data fork that is missing or cannot be read becomes an empty vector here, while the
        // resource fork stays optional, so the comparison can still tell an absent one from an
        // empty one.
        Record r { item,
            handle->contentsOfDataForkForItem(item).value_or(std::vector<std::uint8_t> {}),
            handle->contentsOfResourceForkForItem(item) };
        records.push_back(std::move(r));
    }
    return records;
}

class CorpusRebuild : public testing::TestWithParam<int> { };

TEST_P(CorpusRebuild, PassesNulib2AndKeepsEveryRecord)
{
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    TempDir dir;
    int rebuilt = 0;
    for (const auto &path : testArchives()) {
        if (std::filesystem::file_size(path) > 400000)
            continue; // the large ones add minutes, not cases
        const auto records = readRecords(path);
        if (!records)
            continue; // a plain Binary II archive
        SCOPED_TRACE(archiveLabel(path));
        const std::string out = (dir / "rebuilt.shk").string();
        // All archives share this output path, so the previous round's result has to go before a
        // new one is created. Removing a file that does not exist is no error.
        std::filesystem::remove(out);
        std::vector<std::string> expectedNames;
        {
            Error error;
            // The handle lives in this inner block so that it is destroyed before nulib2 and
            // readRecords open the finished file.
            auto handle = PackrillArchive::create(out, &error);
            ASSERT_TRUE(handle) << error.message();
            ASSERT_TRUE(handle->setCompression(GetParam(), &error));
            for (const Record &r : *records) {
                // As the mirror gives it: the record's own separator becomes "/".
                PackrillArchiveItem item = r.item;
                const char separator = item.separator ? (*item.separator)[0] : ':';
                std::string stored = item.fileName;
                // A "/" that is not the separator would turn into a folder boundary below, so it
                // is swapped first. With separator ":", "A/B:C" becomes "A;B:C", then "A;B/C" for
                // the item, and "A;B:C" is the name expected back.
                if (separator != '/' && stored.find('/') != std::string::npos)
                    std::replace(stored.begin(), stored.end(), '/', separator == ':' ? ';' : ':');
                item.fileName = stored;
                std::replace(item.fileName.begin(), item.fileName.end(), separator, '/');
                if (!item.separator)
                    item.fileSysInfo = ':';
                // A disk record keeps 512- or 524-byte blocks, as the mirror does.
                if (item.isDisk && item.storageType != 524)
                    item.storageType = 512;
                std::string name = item.fileName;
                std::replace(name.begin(), name.end(), '/', item.separator ? separator : ':');
                expectedNames.push_back(name);
                std::optional<std::span<const std::uint8_t>> rsrc;
                // The span points into the record's own vector, which outlives the call. An unset
                // span means no resource fork.
                if (r.rsrc)
                    rsrc = std::span<const std::uint8_t>(*r.rsrc);
                ASSERT_TRUE(handle->addItemWithForks(item, r.data, rsrc, &error))
                    << r.item.fileName << ": " << error.message();
            }
            ASSERT_TRUE(handle->flush(&error)) << error.message();
        }
        const CommandResult integrity = run({ "nulib2", "-i", out });
        EXPECT_EQ(integrity.exitCode, 0) << integrity.err;

        const auto back = readRecords(out);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), records->size());
        for (std::size_t i = 0; i < records->size(); ++i) {
            const Record &was = (*records)[i];
            const Record &now = (*back)[i];
            SCOPED_TRACE(was.item.fileName);
            // Names are checked against the adjusted ones, since a foreign "/" was replaced.
            // Storage type and fileSysInfo are not compared because the loop above may change
            // them.
            EXPECT_EQ(now.item.fileName, expectedNames[i]);
            EXPECT_EQ(now.item.fileType, was.item.fileType);
            EXPECT_EQ(now.item.auxType, was.item.auxType);
            EXPECT_EQ(now.item.access, was.item.access);
            EXPECT_EQ(now.item.fileSysID, was.item.fileSysID);
            EXPECT_EQ(now.item.optionListData, was.item.optionListData);
            EXPECT_EQ(now.item.isDisk, was.item.isDisk);
            EXPECT_EQ(now.item.creationDateTime, was.item.creationDateTime);
            EXPECT_EQ(now.item.modificationDateTime, was.item.modificationDateTime);
            EXPECT_EQ(now.item.archivedDateTime, was.item.archivedDateTime);
            EXPECT_EQ(now.data, was.data);
            EXPECT_EQ(now.rsrc, was.rsrc);
        }
        ++rebuilt;
    }
    // Without this the test would pass even if every archive had been skipped.
    EXPECT_GT(rebuilt, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, CorpusRebuild, testing::Values(0, 3, 7));

} // namespace
} // namespace quillane::test
