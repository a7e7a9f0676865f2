// SPDX-License-Identifier: Apache-2.0
// Reading threads without holding them in memory: a fork expanded straight into a file, and a
// record's threads expanded into nothing to have the library check their CRCs.
#include "archive/NUError.h"
#include "archive/NufxHandles.h"
#include "archive/PackrillArchive.h"
#include "platform/WholeIO.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <span>

namespace quillane::archive {

namespace {

struct StreamCloser {
    void operator()(std::FILE *stream) const { std::fclose(stream); }
};
using StreamPtr = std::unique_ptr<std::FILE, StreamCloser>;

// Expands one thread into the stream; the library checks the thread's CRC while it writes.
NuError expandInto(NuArchive *archive, const NuThread *thread, std::FILE *stream)
{
    NuDataSink *rawSink = nullptr;
    NuError err = NuCreateDataSinkForFP(true, kNuConvertOff, stream, &rawSink);
    if (err != kNuErrNone)
        return err;
    const DataSinkPtr sink(rawSink);
    return NuExtractThread(archive, thread->threadIdx, sink.get());
}

// A stream that swallows what is written to it.
std::FILE *discardingStream()
{
    cookie_io_functions_t functions {};
    functions.write
        = [](void *, const char *, size_t size) -> ssize_t { return static_cast<ssize_t>(size); };
    return ::fopencookie(nullptr, "w", functions);
}

// A stream that writes to a descriptor (not closing it) and hands each piece to a digest
// first, when there is one.
struct DescriptorCookie {
    int descriptor;
    core::ContentDigester *digest;
};

std::FILE *descriptorStream(DescriptorCookie *cookie)
{
    cookie_io_functions_t functions {};
    functions.write = [](void *opaque, const char *bytes, size_t size) -> ssize_t {
        const auto *target = static_cast<DescriptorCookie *>(opaque);
        if (target->digest)
            target->digest->update(std::span(reinterpret_cast<const std::uint8_t *>(bytes), size));
        if (!platform::writeAll(target->descriptor, std::string_view(bytes, size)))
            return -1;
        return static_cast<ssize_t>(size);
    };
    return ::fopencookie(cookie, "w", functions);
}

Error failure(NuError err)
{
    return NUError::errorWithCode(err);
}

} // namespace

bool PackrillArchive::extractDataForkToFile(
    const PackrillArchiveItem &item, int descriptor, Error *error, core::ContentDigester *digest)
{
    setError(error, {});
    const NuRecord *record = nullptr;
    NuError err = NuGetRecord(library_->archive, item.recordIndex, &record);
    if (err != kNuErrNone) {
        setError(error, failure(err));
        return false;
    }
    const NuThread *thread
        = findThread(record, item.isDisk ? kNuThreadIDDiskImage : kNuThreadIDDataFork);
    if (!thread || thread->actualThreadEOF == 0)
        return true;
    const std::uint32_t size = thread->actualThreadEOF;
    DescriptorCookie cookie { descriptor, digest };
    StreamPtr stream(descriptorStream(&cookie));
    if (!stream) {
        setError(error, failure(kNuErrFileOpen));
        return false;
    }
    // Large writes: the library hands over what it expands in small pieces.
    std::setvbuf(stream.get(), nullptr, _IOFBF, 256 * 1024);
    err = expandInto(library_->archive, thread, stream.get());
    const bool flushed = std::fflush(stream.get()) == 0;
    stream.reset();
    struct stat st { };
    if (err == kNuErrNone && (!flushed || ::fstat(descriptor, &st) != 0))
        err = kNuErrFileWrite;
    if (err == kNuErrNone && static_cast<std::uint64_t>(st.st_size) > size)
        err = kNuErrBufferOverrun;
    if (err == kNuErrNone && static_cast<std::uint64_t>(st.st_size) < size
        && ::ftruncate(descriptor, static_cast<off_t>(size)) != 0)
        err = kNuErrFileWrite;
    if (err != kNuErrNone) {
        setError(error, failure(err));
        return false;
    }
    return true;
}

bool PackrillArchive::verifyRecord(const PackrillArchiveItem &item, Error *error)
{
    setError(error, {});
    const NuRecord *record = nullptr;
    NuError err = NuGetRecord(library_->archive, item.recordIndex, &record);
    if (err != kNuErrNone) {
        setError(error, failure(err));
        return false;
    }
    const NuThreadID forks[] = { item.isDisk ? kNuThreadIDDiskImage : kNuThreadIDDataFork,
        kNuThreadIDRsrcFork, kNuThreadIDComment };
    for (const NuThreadID id : forks) {
        const NuThread *thread = findThread(record, id);
        if (!thread || thread->actualThreadEOF == 0)
            continue;
        StreamPtr sink(discardingStream());
        if (!sink) {
            setError(error, failure(kNuErrMalloc));
            return false;
        }
        std::setvbuf(sink.get(), nullptr, _IOFBF, 64 * 1024);
        err = expandInto(library_->archive, thread, sink.get());
        if (err != kNuErrNone) {
            setError(error, failure(err));
            return false;
        }
    }
    return true;
}

} // namespace quillane::archive
