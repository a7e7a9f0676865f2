// SPDX-License-Identifier: Apache-2.0
// NufxLib's test of a stretch of records through a stream against its own check of each
// record through an archive handle: a stretch passes exactly when each of its records does.
#include "archive/StreamTest.h"
#include "archive/HeaderListing.h"
#include "archive/PackrillArchive.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

using archive::HeaderListing;
using archive::RecordStretch;

TEST(StreamTest, AStretchPassesExactlyWhenEachOfItsRecordsExpandsCleanly)
{
    TempDir dir;
    for (const char *made : { "nulib2/stored.shk", "nulib2/plain.shk", "ours/format-3.shk" }) {
        const auto original = readFile(madeArchive(made));
        std::vector<HeaderListing::Place> places;
        // Declared outside the block so that it outlives the listing, which is closed before any
        // reading through handles begins.
        std::array<std::uint8_t, 48> master {};
        {
            const auto listing = HeaderListing::open(madeArchive(made));
            ASSERT_TRUE(listing) << made;
            master = listing->masterHeader();
            core::PackrillArchiveItem item;
            std::optional<archive::RecordComment> comment;
            // place() belongs to the record that next() has just read, so it is taken inside the
            // loop.
            while (listing->next(item, comment))
                places.push_back(listing->place());
            // The loop also stops when the listing gives up early, and the places would then be
            // incomplete.
            ASSERT_FALSE(listing->declined()) << made;
        }
        // The last stretch below starts at index 2 and needs at least one record there.
        ASSERT_GE(places.size(), 3u) << made;
        // Intact, then a byte in the last quarter of the second record (its data) changed.
        for (const bool damaged : { false, true }) {
            auto bytes = original;
            // For a record from 2000 to 3000 this is byte 3000 - 1 - 250 = 2749. The XOR with a
            // nonzero value is certain to change it.
            if (damaged)
                bytes[places[1].end - 1 - (places[1].end - places[1].begin) / 4] ^= 0x5A;
            const auto path = dir / "archive.shk";
            writeFile(path, bytes);
            auto handle = archive::PackrillArchive::openReadOnly(path);
            ASSERT_TRUE(handle && handle->readArchive() && handle->readItems()) << made;
            // Filled in archive order, so that index i here and in places means the same record.
            // The count check below guards this.
            std::vector<bool> clean;
            for (const auto &item : handle->archiveItems())
                clean.push_back(handle->verifyRecord(item));
            ASSERT_EQ(clean.size(), places.size());
            const auto stretch = [&](std::size_t first, std::size_t count) {
                return RecordStretch { places[first].begin, places[first + count - 1].end,
                    static_cast<std::uint32_t>(count) };
            };
            // The stretches are the whole archive, the first record, the second, everything from
            // the second on, and everything after it. With the second damaged, only the first
            // record and the last stretch should pass.
            const std::size_t n = places.size();
            const std::pair<std::size_t, std::size_t> cases[]
                = { { 0, n }, { 0, 1 }, { 1, 1 }, { 1, n - 1 }, { 2, n - 2 } };
            for (const auto &[first, count] : cases) {
                bool expected = true;
                for (std::size_t i = first; i < first + count; ++i)
                    expected = expected && clean[i];
                Error error;
                EXPECT_EQ(archive::testRecordStretch(path, master, stretch(first, count), &error),
                    expected)
                    << made << (damaged ? " damaged" : " intact") << ", records " << first << " to "
                    << first + count - 1 << ": " << error.description;
            }
            // If the changed byte did no harm, both sides would agree that all is well and the
            // damaged round would prove nothing.
            if (damaged) {
                EXPECT_FALSE(clean[1]) << made << ": the change must break the record";
            }
        }
    }
    Error error;
    // A file that cannot be opened must fail with an error code, and not just look like a stretch
    // that did not pass.
    EXPECT_FALSE(archive::testRecordStretch(dir / "missing.shk", {}, { 0, 10, 1 }, &error));
    EXPECT_NE(error.code, 0);
}

} // namespace
} // namespace quillane::test
