// SPDX-License-Identifier: Apache-2.0
#pragma once

// What every program's command line shares: standard output that is checked, so that a full
// disk or a reader that went away makes the program fail with a message instead of exiting 0
// with its output lost.
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <locale>
#include <string>
#include <string_view>

namespace quillane::cli {

// The user's locale (LANG, LC_*) for both the C library and the C++ streams and collation;
// an unknown locale leaves the classic one.
inline void useTheUsersLocale()
{
    std::setlocale(LC_ALL, "");
    try {
        std::locale::global(std::locale(""));
    } catch (const std::exception &) {
        // the classic locale stays
    }
}

// A closed pipe then fails a write with EPIPE, which the program reports, instead of killing the
// process in the middle of whatever it was doing (a save, say) without a word.
inline void reportBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

// True once a write to standard output failed; long outputs stop there.
inline bool outputFailed()
{
    return !std::cout.good() || std::ferror(stdout) != 0;
}

// Flushes standard output and returns the exit status: `status` when everything reached it,
// otherwise 1 (or `status` when that already says failure) after the line
// "PROGRAM: cannot write to standard output (REASON)" on standard error.
inline int finishOutput(std::string_view program, int status)
{
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = errno;
    if (flushed && !outputFailed())
        return status;
    std::string line = std::string(program) + ": cannot write to standard output";
    if (reason != 0)
        line += std::string(" (") + std::strerror(reason) + ")";
    std::fprintf(stderr, "%s\n", line.c_str());
    return status != 0 ? status : 1;
}

// Writes `text` (help or version) to standard output and finishes it: 0, or 1 when it could
// not be written.
inline int printAndFinish(std::string_view program, std::string_view text)
{
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    return finishOutput(program, 0);
}

// "PROGRAM VERSION\n", the --version line of every program.
inline std::string versionLine(std::string_view program, std::string_view version)
{
    return std::string(program) + " " + std::string(version) + "\n";
}

} // namespace quillane::cli
