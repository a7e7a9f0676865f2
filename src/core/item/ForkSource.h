// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace quillane::core {

class PackrillArchiveItem;

// What an item's owner (the archive handle that listed it) offers the item: its forks.
class ForkSource {
public:
    virtual ~ForkSource() = default;
    virtual std::optional<std::vector<std::uint8_t>> contentsOfDataForkForItem(
        const PackrillArchiveItem &item)
        = 0;
    virtual std::optional<std::vector<std::uint8_t>> contentsOfResourceForkForItem(
        const PackrillArchiveItem &item)
        = 0;
};

} // namespace quillane::core
