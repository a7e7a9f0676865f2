// SPDX-License-Identifier: Apache-2.0
#include "reader/FileWindow.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane::reader {

// Serves reads of a regular file from one buffer that is refilled by position. open checks the
// file and hands the descriptor to the window, which closes it when destroyed; read answers from
// the buffer and calls fill on a miss, while copy bypasses the buffer. The buffer changes even in
// const reads, so threads should not share a window but use duplicate.
std::unique_ptr<FileWindow> FileWindow::open(
    const std::filesystem::path &path, std::uint64_t windowSize)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused just below.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return nullptr;
    struct stat info { };
    // Checks the descriptor rather than the path, so the file examined is the one opened.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<FileWindow>(
        new FileWindow(descriptor, static_cast<std::uint64_t>(info.st_size), windowSize));
}

// windowSize_ must stay declared before window_, which is initialised from it.
FileWindow::FileWindow(int descriptor, std::uint64_t size, std::uint64_t windowSize)
    : descriptor_(descriptor)
    , size_(size)
    , windowSize_(std::clamp<std::uint64_t>(windowSize, 1, kDefaultWindowSize))
    , window_(windowSize_)
{
}

// The two descriptors share one file offset, but pread ignores it, so neither window disturbs the
// other.
std::unique_ptr<FileWindow> FileWindow::duplicate() const
{
    const int descriptor = ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0)
        return nullptr;
    return std::unique_ptr<FileWindow>(new FileWindow(descriptor, size_, windowSize_));
}

FileWindow::~FileWindow()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::optional<std::span<const std::uint8_t>> FileWindow::read(
    std::uint64_t position, std::uint64_t length) const
{
    // Subtracting after the first test avoids the overflow that position + length could have.
    if (position > size_ || length > size_ - position || length > kLargestRead)
        return std::nullopt;
    // With 64 bytes buffered from 1000, a read of 24 at 1040 is a hit and one of 25 is a miss.
    const bool inBuffer = position >= bufferStart_ && position - bufferStart_ <= buffer_.size()
        && length <= buffer_.size() - (position - bufferStart_);
    if (!inBuffer && !fill(position, length))
        return std::nullopt;
    return std::span<const std::uint8_t>(buffer_).subspan(
        static_cast<std::size_t>(position - bufferStart_), static_cast<std::size_t>(length));
}

std::optional<std::vector<std::uint8_t>> FileWindow::copy(
    std::uint64_t position, std::uint64_t length) const
{
    if (position > size_ || length > size_ - position)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(descriptor_, bytes.data() + done, bytes.size() - done,
            static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file now ends before the range does.
        if (got <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

bool FileWindow::fill(std::uint64_t position, std::uint64_t length) const
{
    // Starting inside the buffer or at most one smallest window past it: the reads are close
    // together.
    const bool justPast = !buffer_.empty() && position >= bufferStart_
        && position - bufferStart_ <= buffer_.size() + windowSize_;
    // A 512-byte window grows to 1024, 2048 and so on up to the default; a jump backwards or far
    // ahead resets it to 512.
    window_ = justPast ? std::min(window_ * 2, kDefaultWindowSize) : windowSize_;
    const std::uint64_t wanted = std::min(std::max(length, window_), size_ - position);
    buffer_.resize(static_cast<std::size_t>(wanted));
    bufferStart_ = position;
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t got = ::pread(descriptor_, buffer_.data() + done, buffer_.size() - done,
            static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    buffer_.resize(done); // a file that shrank keeps what it still holds
    // A short fill still succeeds if it covers the range asked for.
    return length <= done;
}

} // namespace quillane::reader
