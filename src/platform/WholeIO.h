// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillane::platform {

// Whole-buffer reads and writes on a descriptor. A signal (EINTR) or a short transfer is
// carried on from where it stopped, so a caller sees only "all of it" or a failure. On failure
// errno holds the reason; a file that ends before the buffer is full, or a write that moves
// nothing, is EIO.
bool readAll(int fd, std::span<std::uint8_t> bytes);
bool preadAll(int fd, std::span<std::uint8_t> bytes, off_t offset);
bool writeAll(int fd, std::span<const std::uint8_t> bytes);
bool pwriteAll(int fd, std::span<const std::uint8_t> bytes, off_t offset);

// Reads until the buffer is full or the file ends, EINTR and short reads carried on: how many
// bytes it read, or nothing (errno set) on an error.
std::optional<std::size_t> readUpTo(int fd, std::span<std::uint8_t> bytes);

// Copies what is left of `in` (from its offset to its end) to `out`, a piece at a time. On
// failure errno holds the reason and *readFailed says whether reading `in` failed (else
// writing `out` did).
bool copyToEnd(int in, int out, bool *readFailed = nullptr);

inline bool writeAll(int fd, std::string_view text)
{
    return writeAll(fd, { reinterpret_cast<const std::uint8_t *>(text.data()), text.size() });
}

} // namespace quillane::platform
