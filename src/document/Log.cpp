// SPDX-License-Identifier: Apache-2.0
#include "document/Log.h"

#include "base/Diagnostics.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace quillane::document {

namespace {

// Points the process's standard error at the log file and guards that stream while it is reopened,
// emptied or closed. Opening first gets the path, which also makes the folder, then swaps the
// stream under the mutex and installs the sink, so that reported lines take the same mutex. The
// stream pointer doubles as the open flag for the other calls. The mutex is not recursive, so code
// that holds it must not report a line.
std::mutex gLogMutex;
FILE *gLogFilePtr = nullptr; // standard error once it goes to the log file
std::filesystem::path gLogPath;

// The diagnostics sink while standard error goes to the log file: a line is never written while
// the file is being reopened or emptied.
void writeToLogFile(std::string_view line)
{
    std::lock_guard lock(gLogMutex);
    diagnostics::writeToStandardError(line);
}

} // namespace

std::filesystem::path Log::logDirectory()
{
    const char *state = std::getenv("XDG_STATE_HOME");
    // A relative value is ignored and HOME decides; with HOME unset or empty too, the result is
    // "/.local/state/Quillane".
    if (state && state[0] == '/')
        return std::filesystem::path(state) / "Quillane";
    const char *home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".local" / "state" / "Quillane";
}

std::optional<std::filesystem::path> Log::urlOfLogFile(Error *error)
{
    const auto folder = logDirectory();
    std::error_code ec;
    // status() follows symbolic links, so a link to a folder passes as a folder.
    const auto status = std::filesystem::status(folder, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        setError(error,
            { kCocoaErrorDomain, kFileWriteUnknownError,
                "A file (not folder) with the name \"Quillane\" exists at the location\n"
                    + folder.parent_path().string() + ".",
                {}, "All messages will be send to the system log.", { "OK" } });
        return std::nullopt;
    }
    if (!std::filesystem::exists(status)) {
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder)) {
            setError(error,
                { kCocoaErrorDomain, kFileWriteUnknownError,
                    "Creating the folder " + folder.string() + "\n failed", ec.message(),
                    "All messages will be send to the system log.", { "OK" } });
            return std::nullopt;
        }
    }
    return folder / "messages.log";
}

bool Log::openLogFile(Error *alert)
{
    auto path = urlOfLogFile(alert);
    if (!path)
        return false;
    std::lock_guard lock(gLogMutex);
    std::fflush(stderr);
    // Keep the old stream to say why when the file cannot be opened.
    const int saved = dup(STDERR_FILENO);
    FILE *stream = std::freopen(path->c_str(), "a+", stderr);
    if (!stream) {
        if (saved >= 0) {
            // The failed freopen has already closed the stream and its descriptor, so the saved
            // copy goes back to that number. The notice below therefore uses write() on the
            // descriptor and not stderr.
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
        gLogFilePtr = nullptr;
        const char *text
            = "Could not open the console log file. All messages will be sent to system log.\n";
        if (write(STDERR_FILENO, text, std::char_traits<char>::length(text)) < 0) { }
        return false;
    }
    if (saved >= 0)
        close(saved);
    // Each line reaches the file at its newline. The buffering has to be set before anything is
    // written to the reopened stream.
    std::setvbuf(stderr, nullptr, _IOLBF, 0);
    gLogFilePtr = stream;
    gLogPath = *path;
    diagnostics::setSink(&writeToLogFile);
    return true;
}

bool Log::isOpen()
{
    std::lock_guard lock(gLogMutex);
    return gLogFilePtr != nullptr;
}

std::optional<std::filesystem::path> Log::showLogs()
{
    std::lock_guard lock(gLogMutex);
    // gLogPath keeps its value after closeLogFile, so the pointer decides whether there is a path
    // to give.
    if (!gLogFilePtr)
        return std::nullopt;
    std::fflush(gLogFilePtr);
    return gLogPath;
}

bool Log::removeLogs()
{
    std::lock_guard lock(gLogMutex);
    if (!gLogFilePtr)
        return false;
    // Text still in the buffer has to go out before the cut, or it would turn up in the emptied
    // file.
    std::fflush(gLogFilePtr);
    std::rewind(gLogFilePtr);
    return ftruncate(fileno(gLogFilePtr), 0) == 0;
}

void Log::closeLogFile()
{
    std::lock_guard lock(gLogMutex);
    if (!gLogFilePtr)
        return;
    std::fclose(gLogFilePtr);
    gLogFilePtr = nullptr;
}

void Log::line(std::string_view text)
{
    diagnostics::report(text);
}

} // namespace quillane::document
