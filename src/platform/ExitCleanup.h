// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string>

namespace quillane::platform {

// Work files and folders that must not outlive an interrupted program. While a path is
// registered, SIGINT, SIGTERM and SIGHUP remove it (a folder with its contents) before the
// signal ends the program as it would have. The handlers are installed with the first
// registration, and only for signals the program has not taken over itself.
class ExitCleanup {
public:
    ExitCleanup() = delete;

    // A token for forget(), or -1 when the path could not be registered (too long, or too many
    // at once); the path is then only removed by whoever made it.
    static int remember(const std::filesystem::path &path);
    // The files in `folder` whose names start with `prefix` (a work file and the library's own
    // copies of it).
    static int rememberFilesStartingWith(
        const std::filesystem::path &folder, const std::string &prefix);
    static void forget(int token);

    // What the handlers do, callable from one (for tests: removes every registered path).
    static void removeAll();
};

} // namespace quillane::platform
