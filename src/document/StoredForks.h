// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/item/PackrillArchiveItem.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace quillane::document {

// How one record's forks are stored in the archive file: packed and real lengths, and the
// thread format of its data fork (or disk image). The mirror cannot know these; the document
// keeps them from the archive it last read or wrote.
struct StoredForks {
    std::uint32_t dataPacked = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t resourcePacked = 0;
    std::uint32_t resourceSize = 0;
    int dataFormat = -1; // 0-7, -1 without a data fork
    bool isDisk = false;

    std::uint64_t packed() const { return std::uint64_t(dataPacked) + resourcePacked; }
    std::uint64_t size() const { return std::uint64_t(dataSize) + resourceSize; }
};

inline StoredForks storedForksOf(const core::PackrillArchiveItem &item)
{
    StoredForks forks;
    forks.isDisk = item.isDisk;
    forks.dataPacked = item.isDisk ? item.diskCompressedSize : item.dataForkCompressedSize;
    forks.dataSize = item.isDisk ? item.diskUncompressedSize : item.dataForkUncompressedSize;
    forks.resourcePacked = item.resourceForkCompressedSize;
    forks.resourceSize = item.resourceForkUncompressedSize;
    forks.dataFormat = item.dataThreadFormat;
    return forks;
}

// By mirror path (the tree's pathName of the record's file).
using StoredForksByPath = std::unordered_map<std::string, StoredForks>;

} // namespace quillane::document
