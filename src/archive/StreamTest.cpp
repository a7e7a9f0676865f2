// SPDX-License-Identifier: Apache-2.0
#include "archive/StreamTest.h"

#include "archive/NUError.h"
#include "archive/NufxHandles.h"
#include "reader/Crc16.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quillane::archive {

namespace {

// What the library reads: the made master header, then the stretch straight from the file.
struct StretchStream {
    int descriptor = -1;
    std::array<std::uint8_t, 48> header {};
    // File offset of the stretch's first byte; the header is not counted in it.
    std::uint64_t begin = 0;
    std::uint64_t length = 0; // of the stretch
    std::uint64_t at = 0; // in the stream: header first
};

// Read callback for fopencookie: returns the bytes delivered, 0 at the end of the stream, or -1 on
// an error. One call can cross from the header into the file, and at moves only by what was
// delivered.
ssize_t readStretch(void *cookie, char *buffer, size_t size)
{
    auto &stream = *static_cast<StretchStream *>(cookie);
    const std::uint64_t total = stream.header.size() + stream.length;
    if (stream.at >= total || size == 0)
        return 0;
    std::size_t done = 0;
    if (stream.at < stream.header.size()) {
        done = std::min<std::size_t>(size, stream.header.size() - stream.at);
        std::memcpy(buffer, stream.header.data() + stream.at, done);
        stream.at += done;
    }
    while (done < size && stream.at < total) {
        const std::size_t want = std::min<std::uint64_t>(size - done, total - stream.at);
        // Stream position becomes file position by taking off the header: with begin 1000 and at
        // 148, reading starts at byte 1100. pread leaves the descriptor's own offset alone.
        const ssize_t got = ::pread(stream.descriptor, buffer + done, want,
            static_cast<off_t>(stream.begin + (stream.at - stream.header.size())));
        if (got < 0 && errno == EINTR)
            continue;
        // Bytes already in the buffer are handed over first. As at stands just after them, the
        // next call tries the failed position again and returns -1 if it still fails with nothing
        // read.
        if (got < 0)
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        if (got == 0)
            break; // the file got shorter: the library sees the end of the stream
        done += static_cast<std::size_t>(got);
        stream.at += static_cast<std::uint64_t>(got);
    }
    return static_cast<ssize_t>(done);
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

struct ArchiveCloser {
    void operator()(NuArchive *archive) const { NuClose(archive); }
};

// Stores value low byte first, the order of NuFX header fields: 0x01020304 becomes 04 03 02 01.
void put32(std::array<std::uint8_t, 48> &header, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        header[at + i] = std::uint8_t(value >> (8 * i));
}

} // namespace

bool testRecordStretch(const std::filesystem::path &path,
    const std::array<std::uint8_t, 48> &masterHeader, const RecordStretch &stretch, Error *error)
{
    setError(error, {});
    constexpr std::size_t kRecordCount = 8;
    constexpr std::size_t kMasterEof = 38;
    constexpr std::uint64_t kStreamBuffer = 256 * 1024;
    StretchStream stream;
    stream.header = masterHeader;
    stream.begin = stretch.begin;
    // The stretch's end must not lie before its begin, or this unsigned difference wraps to a huge
    // length.
    stream.length = stretch.end - stretch.begin;
    put32(stream.header, kRecordCount, stretch.count);
    // The archive length covers header and stretch: 1000 bytes of records give 1048.
    put32(stream.header, kMasterEof,
        static_cast<std::uint32_t>(stream.header.size() + stream.length));
    // The CRC covers the header from byte 8 on, so it can be computed only after the count and
    // length are in place. It is stored low byte first in bytes 6 and 7, outside the range it
    // covers.
    const std::uint16_t crc = reader::crc16(std::span(stream.header).subspan(8));
    stream.header[6] = std::uint8_t(crc);
    stream.header[7] = std::uint8_t(crc >> 8);

    // Each call opens a descriptor of its own, so calls on several threads share no file state.
    stream.descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (stream.descriptor < 0) {
        setError(error, NUError::errorWithCode(kNuErrFileOpen));
        return false;
    }
    const auto closeDescriptor = [&] { ::close(stream.descriptor); };
    cookie_io_functions_t functions {};
    // With no close callback set, closing the FILE leaves the descriptor open for closeDescriptor
    // to close.
    functions.read = readStretch;
    NuError err = kNuErrNone;
    {
        // This block ends before the descriptor is closed, so the library and the FILE are
        // finished with stream by then.
        std::unique_ptr<std::FILE, FileCloser> file(::fopencookie(&stream, "r", functions));
        if (!file) {
            closeDescriptor();
            setError(error, NUError::errorWithCode(kNuErrMalloc));
            return false;
        }
        std::setvbuf(file.get(), nullptr, _IOFBF, kStreamBuffer);
        installMessageHandlers(nullptr);
        NuArchive *opened = nullptr;
        err = NuStreamOpenRO(file.get(), &opened);
        std::unique_ptr<NuArchive, ArchiveCloser> archive(opened);
        // If opening fails, file keeps ownership and closes the stream itself; after success only
        // archive may close it, or it would be closed twice.
        if (err == kNuErrNone) {
            file.release(); // NuClose closes the stream of an archive it opened
            installMessageHandlers(archive.get());
            err = NuTest(archive.get());
        }
    }
    closeDescriptor();
    if (err != kNuErrNone) {
        setError(error, NUError::errorWithCode(err));
        return false;
    }
    return true;
}

} // namespace quillane::archive
