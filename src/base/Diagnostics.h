// SPDX-License-Identifier: Apache-2.0
#pragma once

// The one way library code reports something that is not an error value: a line for the log.
// Every layer from platform up writes through report(); nothing below the application needs Qt
// or a stream for it. By default a line goes to standard error (which the application reopens
// onto its log file); a program or a test can install its own sink.
#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>

namespace quillane::diagnostics {

// Receives one line, without its newline. Called from any thread; it must not call report().
using Sink = void (*)(std::string_view line);

// The default sink: the line and a newline on standard error, in one write, then flushed.
inline void writeToStandardError(std::string_view line)
{
    std::string out(line);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

namespace detail {
inline std::atomic<Sink> currentSink { &writeToStandardError };
} // namespace detail

// Installs `sink` (nullptr: back to standard error) and returns the one it replaces.
inline Sink setSink(Sink sink)
{
    return detail::currentSink.exchange(sink ? sink : &writeToStandardError);
}

// Writes one line (a trailing newline is dropped; inner newlines stay) through the sink.
inline void report(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    detail::currentSink.load()(line);
}

// Writes each line of `text` (a dump of many lines) through the sink, one report per line.
inline void reportLines(std::string_view text)
{
    while (!text.empty()) {
        const auto end = text.find('\n');
        report(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

} // namespace quillane::diagnostics
