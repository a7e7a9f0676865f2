// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/item/PackrillArchiveItem.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillane::document::save {

// What one NuFX record can hold, as NufxLib reads it back (not only as it writes it: it writes
// names longer than it then accepts, and such a record makes the whole archive unreadable).
inline constexpr std::size_t kLongestStoredName = 1024; // bytes of Mac OS Roman
inline constexpr std::size_t kLongestOptionList = 196;
inline constexpr std::uint64_t kLargestFork = 0xFFFFFFFFu; // thread lengths are 32 bits

// Why the record cannot be stored, in words for the save's error (which names the file), or
// nothing when it fits.
std::optional<std::string> recordLimitProblem(const core::PackrillArchiveItem &item,
    std::uint64_t dataForkSize, std::uint64_t resourceForkSize);

} // namespace quillane::document::save
