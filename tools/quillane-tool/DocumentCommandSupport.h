// SPDX-License-Identifier: Apache-2.0
#pragma once

// What the document commands (open, save, recompress, tree, the editing commands) share: a
// document whose mirror goes away with the command, and keeping the library's own log lines
// out of the one-line error a command prints.
#include "Arguments.h"
#include "Command.h"
#include "QuietLog.h"

#include "document/PackrillDocument.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillane::tool {

// Opens an archive into the document's new work mirror with the library's log lines kept out
// of the command's output. The mirror goes with the document (a failed open's at once), unless
// the command keeps it.
inline bool openQuietly(
    document::PackrillDocument &document, const std::filesystem::path &archive, Error &error)
{
    QuietLog quiet;
    return document.readFromURL(archive, &error);
}

// The operands and the --compression and --json options of a command, "--" ending the
// options (the shared parser of Arguments.h, in the form the salvage commands take it).
struct DocumentArguments {
    std::vector<std::string> positional;
    std::optional<int> compression;
    bool json = false;
    std::string problem; // not empty when the arguments are wrong
};

inline DocumentArguments parseDocumentArguments(
    const Arguments &args, bool allowCompression, bool allowJson)
{
    std::vector<OptionSpec> options;
    if (allowCompression)
        options.push_back({ "--compression", true });
    if (allowJson)
        options.push_back({ "--json" });
    const ParsedArguments parsed = parseArguments(args, options);
    DocumentArguments result;
    result.problem = parsed.problem;
    result.positional = parsed.operands;
    result.json = parsed.has("--json");
    if (result.problem.empty() && parsed.has("--compression")) {
        if (const auto value = compressionArgument(parsed, result.problem))
            result.compression = *value;
    }
    return result;
}

// A document opened for one command's own work: its mirror is removed when the command is
// done, unless keepMirror() was called (quillane-tool open hands its mirror to the user).
class WorkDocument {
public:
    WorkDocument() = default;
    explicit WorkDocument(const std::filesystem::path &mirror)
        : document_(mirror)
        , ownsMirror_(false)
    {
    }
    ~WorkDocument()
    {
        if (ownsMirror_ && document_.hasMirror()) {
            std::error_code ec;
            std::filesystem::remove_all(document_.archiveInSituPath(), ec);
        }
    }
    WorkDocument(const WorkDocument &) = delete;
    WorkDocument &operator=(const WorkDocument &) = delete;

    document::PackrillDocument &operator*() { return document_; }
    document::PackrillDocument *operator->() { return &document_; }
    const document::PackrillDocument &operator*() const { return document_; }
    const document::PackrillDocument *operator->() const { return &document_; }
    void keepMirror()
    {
        ownsMirror_ = false;
        document_.keepMirror(); // and no later sweep of the work area takes it
    }

private:
    document::PackrillDocument document_;
    bool ownsMirror_ = true;
};

} // namespace quillane::tool
