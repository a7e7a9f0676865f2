// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quillane::reader {

// Random reads from a regular file through one small buffer, so that reading the headers of an
// archive costs the same whatever the size of the data between them. Anything that is not a
// regular file (a FIFO, a device, a folder) is refused before a byte is read, and a read error
// is a failed read, never an exception.
class FileWindow {
public:
    // Big enough that walking from one record header to the next rarely reads twice.
    static constexpr std::uint64_t kDefaultWindowSize = 64 * 1024;

    // Nothing when the path is not a regular file or cannot be opened. A read that misses the
    // buffer fills it with windowSize bytes (or what it asks for, when longer); a smaller
    // window grows up to the default while reads keep landing in or just past the buffer, so a walk
    // over headers far apart reads little and one over headers close together reads few times.
    static std::unique_ptr<FileWindow> open(
        const std::filesystem::path &path, std::uint64_t windowSize = kDefaultWindowSize);
    // Another window on the same open file (its own buffer), or nothing when the descriptor
    // cannot be duplicated.
    std::unique_ptr<FileWindow> duplicate() const;
    ~FileWindow();
    FileWindow(const FileWindow &) = delete;
    FileWindow &operator=(const FileWindow &) = delete;

    // The size the file had when it was opened.
    std::uint64_t size() const { return size_; }

    // [position, position + length), valid until the next read; nothing on a read error, a
    // range past the size, a file that shrank, or a range longer than kLargestRead.
    std::optional<std::span<const std::uint8_t>> read(
        std::uint64_t position, std::uint64_t length) const;

    // The most one read may ask for: names and comments are far shorter.
    static constexpr std::uint64_t kLargestRead = 1u << 20;

    // [position, position + length) in a buffer of its own, past the window (a disk image's
    // thread, read once); nothing on a read error or a range past the size.
    std::optional<std::vector<std::uint8_t>> copy(
        std::uint64_t position, std::uint64_t length) const;

private:
    FileWindow(int descriptor, std::uint64_t size, std::uint64_t windowSize);
    bool fill(std::uint64_t position, std::uint64_t length) const;

    int descriptor_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t windowSize_ = kDefaultWindowSize;
    mutable std::uint64_t window_ = kDefaultWindowSize; // the size of the next fill
    mutable std::vector<std::uint8_t> buffer_;
    mutable std::uint64_t bufferStart_ = 0;
};

} // namespace quillane::reader
