// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/tree/NUTreeObject.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace quillane::core {

using TreeRoots = std::vector<std::unique_ptr<NUTreeObject>>;

// Builds the top level of the display tree from the paths of a work mirror.
class NUTree {
public:
    NUTree() = delete;

    // Absolute mirror paths in walk order (a folder before its contents); nothing when no path
    // gives a node.
    static std::optional<TreeRoots> build(
        const std::vector<std::filesystem::path> &paths, const std::filesystem::path &directory);

    // The same from records already read; the nodes come out as build() would place them.
    static std::optional<TreeRoots> buildFromRecords(const std::vector<NUTreeRecord> &records);

    // After an edit moved nodes: every node's parent link and path name re-derived from its
    // place in the tree (folders end in "/"); a node without children list stays a leaf.
    static void fixLinksAndPaths(TreeRoots &roots);
};

} // namespace quillane::core
