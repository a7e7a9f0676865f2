// SPDX-License-Identifier: Apache-2.0
// The plug-ins' own LZW expansion against NufxLib's, on every data fork and disk image of the
// corpus: the same bytes, or no answer for formats it does not read.
#include "archive/PackrillArchive.h"
#include "reader/PackrillArchive.h"
#include "reader/ThreadExpander.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>

using namespace quillane;

TEST(ThreadExpanderCorpusTest, SameBytesAsNufxLib)
{
    std::size_t compared = 0, lzw = 0;
    for (const auto &path : test::testArchives()) {
        SCOPED_TRACE(test::archiveLabel(path));
        auto plugin = reader::PackrillArchive::initWithPath(path, reader::ReaderConfig {});
        auto library = archive::PackrillArchive::openReadOnly(path);
        if (!plugin || !library || !library->readArchive())
            continue;
        const auto pluginItems = plugin->archiveItems();
        const auto libraryItems = library->items();
        if (!pluginItems || !libraryItems)
            continue;
        // Records by name and by order among records of that name.
        std::multimap<std::string, const reader::PackrillArchiveItem *> byName;
        for (const auto &item : *plugin->items())
            byName.emplace(item.fileName.value_or(""), &item);
        std::map<std::string, int> seen;
        for (const auto &item : *libraryItems) {
            auto range = byName.equal_range(item.fileName);
            auto it = range.first;
            for (int skip = seen[item.fileName]++; it != range.second && skip > 0; --skip)
                ++it;
            if (it == range.second)
                continue;
            const reader::PackrillArchiveItem &mine = *it->second;
            const auto &thread = mine.dataDescriptor;
            if (thread.compressedSize == 0 || thread.uncompressedSize == 0
                || thread.uncompressedSize > 40u * 1024 * 1024)
                continue;
            const auto expected = library->contentsOfDataForkForItem(item);
            if (!expected)
                continue;
            const auto compressed = plugin->copyOfBytes(thread.startMark, thread.compressedSize);
            ASSERT_TRUE(compressed) << item.fileName;
            const auto got = reader::expandThread(*compressed, thread.compressedDataFormat,
                static_cast<std::uint32_t>(expected->size()));
            const bool readable = thread.compressedDataFormat == 0
                || thread.compressedDataFormat == 2 || thread.compressedDataFormat == 3;
            if (!readable) {
                EXPECT_FALSE(got) << item.fileName;
                continue;
            }
            EXPECT_TRUE(got) << item.fileName << " format " << thread.compressedDataFormat;
            if (!got)
                continue;
            EXPECT_TRUE(*got == *expected)
                << item.fileName << " format " << thread.compressedDataFormat;
            ++compared;
            lzw += thread.compressedDataFormat != 0;
        }
    }
    std::cout << compared << " threads compared, " << lzw << " of them LZW\n";
    EXPECT_GT(lzw, test::corpusDir() ? 50u : 10u);
}

TEST(ThreadExpanderTest, DamagedStreamsGiveNothing)
{
    // An LZW/2 chunk header that claims LZW data which is not there, a stored chunk shorter
    // than it says, an RLE run past the chunk, and an unknown format.
    const std::vector<std::vector<std::uint8_t>> streams = {
        { 0xFE, 0xDB, 0x00, 0x90, 0x10, 0x00, 0x01 },
        { 0xFE, 0xDB, 0x00, 0x10, 1, 2, 3 },
        { 0xFE, 0xDB, 0x03, 0x00, 0xDB, 0x41, 0xFF },
    };
    for (const auto &stream : streams)
        EXPECT_FALSE(reader::expandThread(stream, 3, 4096));
    EXPECT_FALSE(reader::expandThread(streams[0], 6, 4096));
    // LZW/1 with a clear code, which only LZW/2 knows.
    const std::vector<std::uint8_t> clear
        = { 0, 0, 0xFE, 0xDB, 0x00, 0x10, 0x01, 0x41, 0x00, 0x02 };
    EXPECT_FALSE(reader::expandThread(clear, 2, 4096));
    // Uncompressed: the bytes as they are.
    const std::vector<std::uint8_t> plain = { 1, 2, 3, 4 };
    EXPECT_EQ(reader::expandThread(plain, 0, 3), (std::vector<std::uint8_t> { 1, 2, 3 }));
}
