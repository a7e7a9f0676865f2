// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "reader/FileWindow.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillane::reader {

// Little-endian reads over outside bytes. Every read checks its range and answers nothing
// instead of touching memory past the end, so a damaged archive is a failure, not a fault.
// The bytes are either in memory or read from a file on demand; a span from a file view is
// valid until the next read through any view of the same file.
class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    {
    }
    explicit ByteView(const FileWindow &file)
        : file_(&file)
    {
    }

    std::uint64_t size() const { return file_ ? file_->size() : bytes_.size(); }

    // Whether [position, position + length) lies inside the data, without overflowing.
    bool contains(std::uint64_t position, std::uint64_t length) const
    {
        return position <= size() && length <= size() - position;
    }

    std::optional<std::span<const std::uint8_t>> bytes(
        std::uint64_t position, std::uint64_t length) const
    {
        if (!contains(position, length))
            return std::nullopt;
        if (file_)
            return file_->read(position, length);
        return bytes_.subspan(static_cast<std::size_t>(position), static_cast<std::size_t>(length));
    }

    bool matches(std::uint64_t position, std::span<const std::uint8_t> pattern) const
    {
        const auto here = bytes(position, pattern.size());
        if (!here)
            return false;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if ((*here)[i] != pattern[i])
                return false;
        }
        return true;
    }

    std::optional<std::uint16_t> u16(std::uint64_t position) const
    {
        return little<std::uint16_t>(position);
    }
    std::optional<std::uint32_t> u32(std::uint64_t position) const
    {
        return little<std::uint32_t>(position);
    }
    std::optional<std::uint64_t> u64(std::uint64_t position) const
    {
        return little<std::uint64_t>(position);
    }

private:
    template<typename T> std::optional<T> little(std::uint64_t position) const
    {
        const auto here = bytes(position, sizeof(T));
        if (!here)
            return std::nullopt;
        T value = 0;
        for (std::size_t i = sizeof(T); i-- > 0;)
            value = static_cast<T>((value << 8) | (*here)[i]);
        return value;
    }

    std::span<const std::uint8_t> bytes_;
    const FileWindow *file_ = nullptr;
};

} // namespace quillane::reader
