// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quillane::document::save {

// The save's hold on its archive, from before the new archive is built until it has replaced
// the old one:
// - an advisory lock (flock) on the archive file, so that two saves of one archive (two
//   programs, or the window and quillane-tool) never both report success while the last one's
//   rename silently drops the other's changes: the second waits briefly, then fails;
// - work files left beside the archive by saves that were killed are removed (under the lock,
//   no other save of the archive is running, so every such file is stale);
// - the work files of this save are removed if the program is stopped by SIGINT/SIGTERM/SIGHUP.
class SaveGuard {
public:
    // How long a save waits for another save of the same archive.
    static constexpr std::chrono::milliseconds kPatience { 5000 };

    // Nothing when the lock could not be had in time; `why` then says so for the user. The
    // wait also ends, with nothing and `why` left empty, once *cancel is set.
    static std::unique_ptr<SaveGuard> begin(const std::filesystem::path &target,
        const std::filesystem::path &temporary, std::string *why,
        std::chrono::milliseconds patience = kPatience, const std::atomic<bool> *cancel = nullptr);
    ~SaveGuard();
    SaveGuard(const SaveGuard &) = delete;
    SaveGuard &operator=(const SaveGuard &) = delete;

    // Whether the file at the archive's path is still the one that was locked; false when
    // another program replaced it since this save began.
    bool archiveUnchanged() const;

private:
    SaveGuard() = default;
    std::filesystem::path target_;
    int lock_ = -1;
    bool existed_ = false;
    int cleanupToken_ = -1;
};

// The stem every save work file of the archive starts with (".NAME.saving-").
std::string workFileStem(const std::filesystem::path &archive);

// For opening: removes the save work files of dead programs beside the archive when no save of
// it is running (its lock is free). The number of files removed.
std::size_t removeStaleWorkFiles(const std::filesystem::path &archive);

} // namespace quillane::document::save
