// SPDX-License-Identifier: Apache-2.0
#include "platform/WholeIO.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quillane::platform {

namespace {

// Moves the whole span with `step(pointer, count, done)`, one call after another.
template<typename Byte, typename Step> bool whole(std::span<Byte> bytes, Step step)
{
    // Carries the progress across calls: if the first step moves 4 of 10 bytes, the next gets the
    // pointer advanced by 4, a count of 6 and a done of 4. An empty span makes no call and
    // succeeds.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = step(bytes.data() + done, bytes.size() - done, done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A zero return sets no errno and makes no progress, so going round again might never end.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool readAll(int fd, std::span<std::uint8_t> bytes)
{
    return whole(bytes,
        [fd](std::uint8_t *at, std::size_t count, std::size_t) { return ::read(fd, at, count); });
}

// Has its own loop because whole() fails on a zero-byte step, which here just ends the count: a
// 3-byte file gives 3 for a 10-byte buffer.
std::optional<std::size_t> readUpTo(int fd, std::span<std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool preadAll(int fd, std::span<std::uint8_t> bytes, off_t offset)
{
    return whole(bytes, [fd, offset](std::uint8_t *at, std::size_t count, std::size_t done) {
        // pread leaves the descriptor's offset alone, so each retry must add what is done.
        return ::pread(fd, at, count, offset + static_cast<off_t>(done));
    });
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes)
{
    return whole(bytes, [fd](const std::uint8_t *at, std::size_t count, std::size_t) {
        return ::write(fd, at, count);
    });
}

bool pwriteAll(int fd, std::span<const std::uint8_t> bytes, off_t offset)
{
    return whole(bytes, [fd, offset](const std::uint8_t *at, std::size_t count, std::size_t done) {
        return ::pwrite(fd, at, count, offset + static_cast<off_t>(done));
    });
}

bool copyToEnd(int in, int out, bool *readFailed)
{
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        const auto n = readUpTo(in, buffer);
        // Set before the write, so that a failed write leaves it false.
        if (readFailed)
            *readFailed = !n;
        if (!n)
            return false;
        if (!writeAll(out, std::span(buffer).first(*n)))
            return false;
        // A short count means the input ended. An input of exactly 65536 bytes takes a second
        // round that reads and writes nothing.
        if (*n < buffer.size())
            return true;
    }
}

} // namespace quillane::platform
