// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

namespace quillane::document::edit {

// Strips the NuFX attribute block from every file below chosen folders, so that files once
// taken out of an archive stop looking like archive entries. Nothing else about a file changes.
class Cleaner {
public:
    // Asked after every entry walked; answering false stops the run there.
    using KeepGoing = std::function<bool()>;

    struct Outcome {
        std::size_t entriesWalked = 0;
        std::size_t filesCleaned = 0;
        bool stopped = false;
    };

    // The folders are cleaned one after the other, in the given order.
    static Outcome cleanFolders(
        const std::vector<std::filesystem::path> &folders, const KeepGoing &keepGoing = {});

    // Removes the block from one file; false when it had none or could not lose it.
    static bool cleanFile(const std::filesystem::path &file);
};

} // namespace quillane::document::edit
