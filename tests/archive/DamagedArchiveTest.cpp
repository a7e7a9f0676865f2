// SPDX-License-Identifier: Apache-2.0
// Reading every fork of damaged corpus copies through the handle: failures are values, never
// crashes (this is where the sanitizer build earns its keep).
#include "archive/PackrillArchive.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace quillane::test {
namespace {

using archive::PackrillArchive;

// Whatever the handle makes of the file; answers how many records it listed, or -1.
// failedForks counts forks that should have had bytes and gave none.
int readEverything(const std::filesystem::path &path, int *failedForks = nullptr)
{
    Error error;
    auto handle = PackrillArchive::openReadOnly(path, &error);
    if (!handle) {
        EXPECT_NE(error.code, 0);
        EXPECT_FALSE(error.message().empty());
        return -1;
    }
    if (!handle->readArchive(&error)) {
        EXPECT_FALSE(error.message().empty());
        return -1;
    }
    const auto items = handle->items(&error);
    if (!items)
        return -1;
    for (const auto &item : *items) {
        const std::uint32_t dataSize
            = item.isDisk ? item.diskUncompressedSize : item.dataForkUncompressedSize;
        const auto data = handle->contentsOfDataForkForItem(item);
        if (data) {
            EXPECT_EQ(data->size(), dataSize);
        }
        const auto rsrc = handle->contentsOfResourceForkForItem(item);
        if (failedForks)
            *failedForks += (dataSize && !data) + (item.resourceForkUncompressedSize && !rsrc);
        (void)handle->commentForItem(item, &error);
    }
    return int(items->size());
}

TEST(DamagedArchive, ForkReadsOfDamagedCopiesFailCleanly)
{
    TempDir dir;
    std::mt19937 rng(20240601);
    int refused = 0;
    for (const auto &path : testArchives()) {
        const auto original = readFile(path);
        if (original.size() > 400000)
            continue; // the big ones add time, not cases
        SCOPED_TRACE(archiveLabel(path));
        int failedForks = 0;
        if (readEverything(path, &failedForks) < 0)
            continue; // not an archive NufxLib opens (a plain Binary II file); the list test covers
                      // it
        EXPECT_EQ(failedForks, 0) << "every fork of an undamaged archive reads";
        for (int round = 0; round < 6; ++round) {
            auto bytes = original;
            if (round < 2) {
                bytes.resize(bytes.size() * (round + 1) / 3);
            } else {
                // Flip bytes in the headers and in the compressed data.
                for (int n = 0; n < 4; ++n)
                    bytes[rng()
                        % std::min<std::size_t>(bytes.size(), round == 2 ? 400 : bytes.size())]
                        ^= std::uint8_t(1 + rng() % 255);
            }
            const auto copy = dir / "damaged.shk";
            writeFile(copy, bytes);
            if (readEverything(copy) < 0)
                ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace quillane::test
