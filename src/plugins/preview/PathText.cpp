// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/PathText.h"

namespace quillane::plugin::preview {

// Splits slash-separated paths into their non-empty components, so leading, trailing and doubled
// slashes add nothing; the last component comes from that same split, which gives "b" for "a//b/"
// and an empty string for "/".
std::vector<std::string> pathComponents(std::string_view path)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without another slash, find() gives npos and the minimum is the path's end; start then
        // passes size() and ends the loop.
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            out.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string lastPathComponent(std::string_view path)
{
    const auto components = pathComponents(path);
    return components.empty() ? std::string {} : components.back();
}

} // namespace quillane::plugin::preview
