// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <optional>

namespace quillane::app {

// Folders of the work area into which dragged-out entries are written when a drop target asks
// for them. The target may copy them some time after the drop, so they stay until the
// application quits, and go then.
class StagingArea {
public:
    StagingArea() = delete;

    // A new, created folder; nothing when the work area cannot hold one.
    static std::optional<std::filesystem::path> makeFolder();
    // Removes every folder made so far (at quit).
    static void removeAll();
};

} // namespace quillane::app
