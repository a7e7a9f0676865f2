// SPDX-License-Identifier: Apache-2.0
// A fork compressed in pieces on several threads must be one stream that zlib or libbz2 expands
// whole to the file's bytes, with the thread CRC of those bytes; and an archive whose large fork
// was compressed so reads back, and passes nulib2, like any other.
#include "archive/PieceCompression.h"
#include "archive/PackrillArchive.h"
#include "reader/Crc16.h"
#include "support/TestSupport.h"

#include <bzlib.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace quillane::test {
namespace {

// The generator has a fixed seed, so the same kind and size give the same bytes on each run and a
// failure can be repeated. A kind that matches none of the names, such as "zeros", gives zero
// bytes.
std::vector<std::uint8_t> contents(const std::string &kind, std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < size; ++i) {
        if (kind == "random")
            bytes[i] = std::uint8_t(random());
        else if (kind == "runs of four") // what grows most in bzip2's first step
            bytes[i] = std::uint8_t(i / 4);
        else if (kind == "text")
            bytes[i] = std::uint8_t(
                "the quick brown fox jumps over a lazy dog "[(i * 7 + i / 1000) % 42]);
        else
            bytes[i] = 0;
    }
    return bytes;
}

// Expands with the library itself in a single call, so a stream that is merely a row of separate
// ones does not pass as whole. Compression 6 goes to zlib and any other number to bzip2. The
// verdict goes to ok, and the bytes produced are returned for the caller to compare.
std::vector<std::uint8_t> expanded(
    int compression, const std::vector<std::uint8_t> &stream, std::size_t size, bool *ok)
{
    // One byte more than expected, so that a stream which expands too far yields a longer result
    // or an error instead of just filling the buffer.
    std::vector<std::uint8_t> out(size + 1);
    if (compression == 6) {
        uLongf length = uLongf(out.size());
        *ok = uncompress(out.data(), &length, stream.data(), uLong(stream.size())) == Z_OK;
        // The length went in as the room available and came out as the bytes written, so the
        // resize cuts off the unused tail.
        out.resize(length);
    } else {
        unsigned int length = unsigned(out.size());
        *ok = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char *>(out.data()), &length,
                  const_cast<char *>(reinterpret_cast<const char *>(stream.data())),
                  unsigned(stream.size()), 0, 0)
            == BZ_OK;
        out.resize(length);
    }
    return out;
}

TEST(PieceCompression, EveryShapeExpandsWholeToTheFileWithItsCrc)
{
    TempDir dir;
    // The text sizes lie one below, at and one above 600000, and one past 1 MiB, where a mistake
    // at a cut would lose or repeat a byte. The single byte is the smallest input tried here.
    const struct {
        std::string kind;
        std::size_t size;
    } cases[] = {
        { "text", 1 },
        { "text", 599999 },
        { "text", 600000 },
        { "text", 600001 },
        { "text", (1 << 20) + 1 },
        { "text", 3 * 600000 + 12345 },
        { "random", 2 * (1 << 20) + 77 },
        { "runs of four", 5 * 600000 },
        { "zeros", 4 * (1 << 20) },
    };
    for (const int compression : { 6, 7 }) {
        for (const auto &c : cases) {
            for (const unsigned threads : { 1u, 3u }) {
                // Names the combination in a failure, for example "6 text 600001 on 3".
                const std::string label = std::to_string(compression) + " " + c.kind + " "
                    + std::to_string(c.size) + " on " + std::to_string(threads);
                const auto bytes = contents(c.kind, c.size);
                writeFile(dir / "in", bytes);
                // The same output file serves all combinations, so it must be truncated: bytes
                // left from a longer earlier stream would otherwise be read back as part of this
                // one.
                const int out = ::open((dir / "out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
                ASSERT_GE(out, 0);
                std::string why;
                const auto fork = archive::compressFileInPieces(
                    dir / "in", out, compression, threads, nullptr, &why);
                ::close(out);
                ASSERT_TRUE(fork) << label << ": " << why;
                const auto stream = readFile(dir / "out");
                // The reported size must match what reached the file, since the stream is read
                // back through its path and not through the result.
                EXPECT_EQ(fork->compressedSize, stream.size()) << label;
                EXPECT_EQ(fork->dataSize, c.size) << label;
                // The CRC starts from 0xFFFF and runs over the uncompressed bytes, so it must be
                // the same for both formats and both thread counts.
                EXPECT_EQ(fork->crc, reader::crc16(bytes, 0xFFFF)) << label;
                // Filled in by expanded, so it can be checked only after that call.
                bool ok = false;
                EXPECT_EQ(expanded(compression, stream, c.size, &ok), bytes) << label;
                EXPECT_TRUE(ok) << label;
            }
        }
    }
}

// The stream here comes from zlib or libbz2 in one call, so the check is tried on a stream that
// the piece compressor had no part in.
TEST(PieceCompression, TheExpansionCheckPassesOnlyAWholeStreamOfTheExpectedBytes)
{
    const auto bytes = contents("text", 300000);
    for (const int compression : { 6, 7 }) {
        // The spare 1000 bytes leave the library room for its headers and trailers; the vector is
        // cut to the real length afterwards.
        std::vector<std::uint8_t> stream(bytes.size() + 1000);
        if (compression == 6) {
            uLongf length = uLongf(stream.size());
            ASSERT_EQ(
                compress2(stream.data(), &length, bytes.data(), uLong(bytes.size()), 9), Z_OK);
            stream.resize(length);
        } else {
            unsigned int length = unsigned(stream.size());
            ASSERT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char *>(stream.data()), &length,
                          const_cast<char *>(reinterpret_cast<const char *>(bytes.data())),
                          unsigned(bytes.size()), 8, 0, 0),
                BZ_OK);
            stream.resize(length);
        }
        const struct {
            const char *fault;
            bool passes;
        } cases[] = { { "none", true }, { "a stream byte changed", false },
            { "the stream cut short", false }, { "an expected byte changed", false },
            { "bytes after the end", false }, { "fewer bytes expected", false } };
        for (const auto &c : cases) {
            const std::string fault = c.fault;
            // Both are fresh copies, so a case carries its own fault and none from the case before
            // it.
            auto fed = stream;
            auto expected = bytes;
            if (fault == "a stream byte changed")
                fed[fed.size() / 2] ^= 0x10;
            // Both formats end in a four-byte checksum, so losing three bytes can leave the
            // contents fully expanded. What gives the cut away is that the end of the stream is
            // never reached.
            if (fault == "the stream cut short")
                fed.resize(fed.size() - 3);
            // Position 123456 lies past the first 1000 bytes, so the difference falls in the
            // second of the two expected parts.
            if (fault == "an expected byte changed")
                expected[123456] ^= 1;
            if (fault == "bytes after the end")
                fed.push_back(0);
            // The stream is intact here but expands to 300000 bytes where 299999 are expected.
            if (fault == "fewer bytes expected")
                expected.resize(expected.size() - 1);
            archive::ExpansionCheck check(compression);
            // Expected in two parts, the stream fed in uneven pieces.
            check.expect(std::vector<std::uint8_t>(expected.begin(), expected.begin() + 1000));
            // The second argument skips the 1000 bytes that the first call has already given.
            check.expect(expected, 1000);
            // Gathers the verdicts of the feeds. In the loop the call stands to the left of &&, so
            // later pieces are still fed after one was refused, and a later success cannot hide
            // the refusal.
            bool fedWell = true;
            for (std::size_t at = 0; at < fed.size(); at += 777)
                fedWell = check.feed(std::span(fed).subspan(
                              at, std::min<std::size_t>(777, fed.size() - at)))
                    && fedWell;
            // Both halves are needed: a shortened stream may feed without complaint and be caught
            // by complete() alone.
            EXPECT_EQ(fedWell && check.complete(), c.passes) << compression << ": " << fault;
        }
    }
}

TEST(PieceCompression, CancelOrAnUnreadableFileGivesNothing)
{
    TempDir dir;
    writeFile(dir / "in", contents("text", 3 << 20));
    const int out = ::open((dir / "out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    std::string why;
    // Set before the call, so the work is cancelled from the start and the outcome does not depend
    // on timing.
    const std::atomic<bool> cancelled { true };
    EXPECT_FALSE(archive::compressFileInPieces(dir / "in", out, 7, 2, &cancelled, &why));
    EXPECT_FALSE(archive::compressFileInPieces(dir / "missing", out, 6, 2, nullptr, &why));
    // The reason is required for the file that cannot be opened; the cancelled call before it has
    // no such check.
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(archive::compressFileInPieces(dir / "in", out, 3, 2, nullptr, &why))
        << "LZW/2 cannot be cut";
    ::close(out);
}

TEST(PieceCompression, AnArchiveWithALargeForkInPiecesPassesNulib2)
{
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    TempDir dir;
    // Larger than kPiecesFrom by 3 * 600000 + 5 = 1800005 bytes, so the fork counts as a large
    // one.
    const auto bytes = contents("text", archive::PackrillArchive::kPiecesFrom + 3 * 600000 + 5);
    writeFile(dir / "BIG", bytes);
    for (const int compression : { 6, 7 }) {
        const auto path = dir / ("big-" + std::to_string(compression) + ".shk");
        {
            // The inner block ends the handle's life before nulib2 opens the file and before the
            // directory is searched for leftovers.
            auto made = archive::PackrillArchive::create(path);
            ASSERT_TRUE(made);
            ASSERT_TRUE(made->setCompression(compression));
            made->compressLargeForksInPieces(3);
            core::PackrillArchiveItem item;
            item.fileName = "BIG";
            item.fileSysID = 1;
            item.fileSysInfo = ':';
            item.storageType = 1;
            ASSERT_TRUE(made->addItemWithDataFile(item, dir / "BIG", bytes.size(), std::nullopt));
            Error error;
            ASSERT_TRUE(made->flush(&error)) << error.message();
        }
        // Nothing of the pieces is left beside the archive.
        std::size_t files = 0;
        // Counts names that begin with the archive's own name, so a temporary file named by adding
        // a suffix to it would raise the count above the archive's 1.
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            files += entry.path().filename().string().starts_with(path.filename().string());
        EXPECT_EQ(files, 1u) << compression;
        // The quotes keep the shell from splitting a path that contains blanks.
        const std::string quoted = "'" + path.string() + "'";
        EXPECT_EQ(std::system(("nulib2 -i " + quoted + " >/dev/null 2>&1").c_str()), 0)
            << compression;
        // A directory for each format, so the listing below finds just the file of this run.
        const auto extracted = dir / ("x" + std::to_string(compression));
        std::filesystem::create_directory(extracted);
        EXPECT_EQ(std::system(("cd '" + extracted.string() + "' && nulib2 -xe " + quoted
                      + " >/dev/null 2>&1")
                                  .c_str()),
            0);
        // nulib2 names it with its types appended ("BIG#000000").
        std::vector<std::filesystem::path> out;
        for (const auto &entry : std::filesystem::directory_iterator(extracted))
            out.push_back(entry.path());
        // Must hold before out[0] is read.
        ASSERT_EQ(out.size(), 1u) << compression;
        EXPECT_TRUE(out[0].filename().string().starts_with("BIG")) << out[0];
        EXPECT_EQ(readFile(out[0]), bytes) << compression;
    }
}

} // namespace
} // namespace quillane::test
