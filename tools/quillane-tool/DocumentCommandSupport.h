#pragma once

// What the document commands (open, save, recompress, tree) share: argument parsing and
// keeping the library's own log lines out of the one-line error a command prints.
#include "Command.h"

#include "document/PackrillDocument.h"
#include "document/Settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillane::tool {

// While alive, standard error goes to /dev/null (the library and the document log there);
// set QUILLANE_TOOL_LOG=1 to see those lines.
class QuietLog {
public:
    QuietLog()
    {
        const char *wanted = std::getenv("QUILLANE_TOOL_LOG");
        if (wanted && *wanted && std::string(wanted) != "0")
            return;
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ < 0 || null < 0) {
            if (null >= 0)
                ::close(null);
            return;
        }
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    ~QuietLog() { restore(); }
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    QuietLog(const QuietLog &) = delete;
    QuietLog &operator=(const QuietLog &) = delete;

private:
    int saved_ = -1;
};

// Opens an archive into the document's new work mirror with the library's log lines kept out
// of the command's output. A failed open leaves the mirror empty, so it is removed: a fresh
// one is of no use to anybody.
inline bool openQuietly(
    document::PackrillDocument &document, const std::filesystem::path &archive, Error &error)
{
    QuietLog quiet;
    if (document.readFromURL(archive, &error))
        return true;
    if (document.hasMirror()) {
        std::error_code ec;
        std::filesystem::remove_all(document.archiveInSituPath(), ec);
    }
    return false;
}

struct DocumentArguments {
    std::vector<std::string> positional;
    std::optional<int> compression;
    bool json = false;
    std::string problem; // not empty when the arguments are wrong
};

inline DocumentArguments parseDocumentArguments(
    const Arguments &args, bool allowCompression, bool allowJson)
{
    DocumentArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (allowJson && arg == "--json") {
            parsed.json = true;
        } else if (allowCompression
            && (arg == "--compression" || arg.rfind("--compression=", 0) == 0)) {
            std::string value;
            if (arg == "--compression") {
                if (i + 1 >= args.size()) {
                    parsed.problem = "--compression needs a value from 0 to 7";
                    return parsed;
                }
                value = args[++i];
            } else {
                value = arg.substr(std::string("--compression=").size());
            }
            if (value.size() != 1 || value[0] < '0' || value[0] > '7') {
                parsed.problem
                    = "--compression must be a number from 0 to 7, not \"" + value + "\"";
                return parsed;
            }
            parsed.compression = value[0] - '0';
        } else if (arg.size() > 1 && arg[0] == '-') {
            parsed.problem = "unknown option " + arg;
            return parsed;
        } else {
            parsed.positional.push_back(arg);
        }
    }
    return parsed;
}

inline int compressionOrSetting(const DocumentArguments &parsed)
{
    return parsed.compression ? *parsed.compression : document::Settings().compressionFormat();
}

} // namespace quillane::tool
