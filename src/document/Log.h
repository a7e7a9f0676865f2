// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace quillane::document {

// The process log: one call writes one line through the diagnostics sink (base/Diagnostics.h,
// the same one the library layers report through), which writes to standard error; start-up
// reopens that in append mode onto "messages.log" in $XDG_STATE_HOME/Quillane (default
// ~/.local/state/Quillane).
class Log {
public:
    Log() = delete;

    // $XDG_STATE_HOME/Quillane (an absolute XDG_STATE_HOME only), else ~/.local/state/Quillane.
    static std::filesystem::path logDirectory();

    // Creates the log folder when missing and gives "messages.log" in it; nothing when the
    // folder's name is taken by a file or it cannot be made. The error then holds the alert's
    // texts (message and informative text).
    static std::optional<std::filesystem::path> urlOfLogFile(Error *error = nullptr);

    // Reopens standard error onto the log file ("a+"). false when that failed; the line
    // "Could not open the console log file. All messages will be sent to system log." is then
    // written to the old standard error.
    static bool openLogFile(Error *alert = nullptr);
    static bool isOpen();
    // The log file's path while standard error goes there, for showing it.
    static std::optional<std::filesystem::path> showLogs();
    // Empties the log file; later lines start at offset 0.
    static bool removeLogs();
    static void closeLogFile();

    static void line(std::string_view text);
};

} // namespace quillane::document
