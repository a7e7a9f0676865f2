// SPDX-License-Identifier: Apache-2.0
#include "core/diskimage/DiskEntry.h"

#include <algorithm>

namespace quillane::core {

std::vector<std::string> DiskListing::pathComponents(std::size_t index) const
{
    std::vector<std::string> components;
    // Parents always come before their members, so the walk ends; the bound is for safety.
    for (std::size_t steps = 0; index < entries.size() && steps <= entries.size(); ++steps) {
        components.push_back(entries[index].name);
        const int parent = entries[index].parent;
        if (parent < 0 || static_cast<std::size_t>(parent) >= index)
            break;
        index = static_cast<std::size_t>(parent);
    }
    std::reverse(components.begin(), components.end());
    return components;
}

} // namespace quillane::core
