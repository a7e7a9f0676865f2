// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/item/ContentDigest.h"
#include "core/item/PackrillArchiveItem.h"
#include "document/MirrorAttributes.h"
#include "document/SavePlan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillane::document::save {

// Contents up to this size are read ahead into memory; larger ones are streamed from the file.
inline constexpr std::uint64_t kReadWholeUpTo = 1 << 20;

// Everything a record needs from its mirror file, read before its turn comes.
struct PreparedRecord {
    bool skip = false; // not a record: the file carries no NuFX attribute block
    std::string failure;
    core::PackrillArchiveItem item;
    std::vector<std::uint8_t> data;
    // A large content is not read here: the archive reads it from the file as it writes.
    bool dataFromFile = false;
    std::uint64_t dataSize = 0;
    std::optional<std::vector<std::uint8_t>> resourceFork;
    std::optional<MirrorComment> comment;
    // Of the forks as read here, when they were read whole (the bytes the record gets).
    std::optional<core::ContentDigest> digest;
};

// What the file at entry gives a record: its attributes always, its forks when contents is
// set (a record copied as it is needs nothing; one whose header alone changes needs no forks).
PreparedRecord prepare(const SaveEntry &entry, bool contents = true);

} // namespace quillane::document::save
