// SPDX-License-Identifier: Apache-2.0
// The reader over a file: only regular files, only the bytes the headers need.

#include "NufxBuilder.h"
#include "support/TestSupport.h"

#include "plugins/common/CoreConversions.h"
#include "reader/FileWindow.h"
#include "reader/PackrillArchive.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillane;
using namespace quillane::test::nufx;

namespace {

// The archive's bytes followed by a hole of `padding` bytes (no disk space taken).
std::filesystem::path paddedArchive(
    const test::TempDir &dir, const Bytes &bytes, std::uint64_t padding)
{
    // The file lives in the caller's directory, so that TempDir must stay alive as long as the
    // path is used.
    const auto path = dir / "padded.shk";
    test::writeFile(path, bytes);
    // Growing a file this way fills the new part with zeros. With empty bytes the whole file is
    // therefore zeros, as the test without an archive wants.
    std::filesystem::resize_file(path, bytes.size() + padding);
    return path;
}

TEST(FileWindow, ReadsRangesAcrossItsBufferAndRefusesPastTheEnd)
{
    test::TempDir dir;
    Bytes bytes(200 * 1024);
    // i * 7 alone would repeat every 256 bytes. Adding i / 256 shifts each block by one, so byte 0
    // is 0 and byte 256 is 1, and a read from a neighbouring block shows up as a mismatch.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    test::writeFile(dir / "f", bytes);
    const auto file = reader::FileWindow::open(dir / "f");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), bytes.size());
    // The offsets jump forwards and back. The range from 65530 crosses the 64 KiB mark, 10 returns
    // to the start, and 204700 plus 100 ends exactly at the file's 204800 bytes.
    for (const std::uint64_t at : { 0ul, 65530ul, 10ul, 140000ul, 204700ul }) {
        const auto got = file->read(at, 100);
        ASSERT_TRUE(got) << at;
        EXPECT_TRUE(std::equal(got->begin(), got->end(), bytes.begin() + at)) << at;
    }
    // Ten bytes remain at this offset and eleven are asked for; a partial answer would be wrong.
    EXPECT_FALSE(file->read(bytes.size() - 10, 11));
    // Offset plus length wraps round to 1 in 64 bits, so a bounds check that simply adds them
    // would let this through.
    EXPECT_FALSE(file->read(~0ull, 2));
    EXPECT_FALSE(file->read(0, reader::FileWindow::kLargestRead + 1));
    // A copy goes past the window's limit (a disk image's thread).
    const auto copied = file->copy(1000, bytes.size() - 1000);
    ASSERT_TRUE(copied);
    EXPECT_TRUE(std::equal(copied->begin(), copied->end(), bytes.begin() + 1000));
    // copy is free of the window's limit but still bound by the file: this range would end 10
    // bytes past it.
    EXPECT_FALSE(file->copy(10, bytes.size()));

    // A file that shrinks under the reader answers nothing for what it lost.
    ::truncate((dir / "f").c_str(), 1000);
    // Offset 5000 was inside the file when it was opened, so the size noted then is not enough to
    // answer from.
    EXPECT_FALSE(file->read(5000, 10));
}

TEST(FileWindow, RefusesWhatIsNotARegularFile)
{
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Without a writer, opening the FIFO for reading would wait for good.
    for (const std::filesystem::path &path :
        { dir / "fifo", dir.path(), std::filesystem::path("/dev/zero"),
            std::filesystem::path("/dev/null"), dir / "missing" }) {
        EXPECT_EQ(reader::FileWindow::open(path), nullptr) << path;
    }
}

TEST(ReaderFromFile, ListsAnArchiveFollowedByAGigabyteOfPadding)
{
    test::TempDir dir;
    // The master header counts two records, so none of the zeros behind them may turn up as an
    // item.
    const auto path
        = paddedArchive(dir, archive({ namedFile("ONE"), namedFile("TWO") }), 1ull << 30);
    for (const auto &config : { plugin::previewReaderConfig(), plugin::importerReaderConfig() }) {
        auto archiveObject = reader::PackrillArchive::initWithPath(path, config);
        ASSERT_NE(archiveObject, nullptr);
        const auto items = archiveObject->archiveItems();
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), 2u);
        EXPECT_EQ((*items)[0].fileName, "ONE");
        EXPECT_EQ((*items)[1].fileName, "TWO");
    }
}

TEST(ReaderFromFile, AGigabyteOfZerosIsNoArchive)
{
    test::TempDir dir;
    // No archive bytes at all: the search for a master header finds nothing but zeros.
    const auto path = paddedArchive(dir, {}, 1ull << 30);
    EXPECT_EQ(reader::PackrillArchive::initWithPath(path, plugin::importerReaderConfig()), nullptr);
}

TEST(ReaderFromFile, DevicesFifosAndProcFilesAreNoArchives)
{
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // /dev/zero has no end, and the /proc entries pass for regular files while reporting a size of
    // 0.
    for (const std::filesystem::path &path : { dir / "fifo", std::filesystem::path("/dev/zero"),
             std::filesystem::path("/proc/self/mem"), std::filesystem::path("/proc/self/maps") }) {
        EXPECT_EQ(
            reader::PackrillArchive::initWithPath(path, plugin::previewReaderConfig()), nullptr)
            << path;
    }
}

TEST(ReaderFromFile, LongCommentsAreCutAndNamesPastTheEndFailTheList)
{
    Record commented = namedFile("A");
    // The text is longer than commentThread's default allocation, so all 200000 bytes are stored
    // and the archive itself is well formed.
    commented.threads.push_back(commentThread(std::string(200000, 'c')));
    Record badName = namedFile("B");
    // Thread 0 is the filename thread that namedFile puts first. Its stored data stays at 32
    // bytes; just the claimed length changes.
    badName.threads[0].eof = 1u << 30; // a name longer than the file
    test::TempDir dir;
    test::writeFile(dir / "comment.shk", archive({ commented }));
    test::writeFile(dir / "name.shk", archive({ badName }));

    auto good
        = reader::PackrillArchive::initWithPath(dir / "comment.shk", plugin::previewReaderConfig());
    ASSERT_NE(good, nullptr);
    const auto items = good->archiveItems();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    ASSERT_TRUE(items->front().comments);
    const std::string &comment = *items->front().comments;
    // 65536 of the 200000 letters remain. Counting the letter instead of taking the string's size
    // leaves room for other characters in the comment.
    EXPECT_EQ(std::count(comment.begin(), comment.end(), 'c'), 64 * 1024);

    auto bad
        = reader::PackrillArchive::initWithPath(dir / "name.shk", plugin::previewReaderConfig());
    // Opening succeeds because the master header is intact; the bad name comes to light when the
    // records are listed.
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->archiveItems());
    EXPECT_FALSE(bad->hasData());
}

} // namespace
