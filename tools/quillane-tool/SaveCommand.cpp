// SPDX-License-Identifier: Apache-2.0
// quillane-tool save MIRROR ARCHIVE [--compression N]: rebuilds ARCHIVE from a work mirror, as
// a document whose mirror is MIRROR and whose file is ARCHIVE would.
#include "Arguments.h"
#include "Command.h"
#include "DocumentCommandSupport.h"
#include "Messages.h"

#include "document/edit/AttributeBlock.h"

#include <filesystem>
#include <iostream>

namespace quillane::tool {

namespace {

namespace fs = std::filesystem;

constexpr const char *kUsage = "save [--compression N] [--] MIRROR ARCHIVE";

// Files the save passes over: a file copied into the mirror by hand carries no NuFX attribute
// block, so it is no record. Names relative to the mirror.
std::vector<std::string> filesLeftOut(document::PackrillDocument &document)
{
    std::vector<std::string> left;
    const auto paths = document.absolutePathnamesOfItems();
    if (!paths)
        return left;
    const fs::path root = document.archiveInSituPath();
    for (const fs::path &path : *paths) {
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(path, ec))
            && !document::edit::hasAttributeBlock(path))
            left.push_back(path.lexically_relative(root).string());
    }
    return left;
}

int runSave(const Arguments &args)
{
    const ParsedArguments parsed = parseArguments(args, { { "--compression", true } });
    std::string problem = parsed.problem;
    const auto compression = problem.empty() ? compressionArgument(parsed, problem) : std::nullopt;
    if (!problem.empty() || parsed.operands.size() != 2)
        return usageError(kUsage, problem);
    const fs::path mirror = parsed.operands[0];
    const fs::path archive = parsed.operands[1];
    std::error_code ec;
    if (!fs::is_directory(mirror, ec))
        return fail(
            mirror.string() + ": not a folder (a work mirror made by \"quillane-tool open\")");

    WorkDocument document(mirror);
    document->setOriginalURL(archive);
    document->setIsDirty(true);
    QuietLog quiet;
    Error error;
    const bool saved = document->saveDocument(*compression, &error);
    quiet.restore();
    // The save names them itself; after a failure they are looked for.
    const std::vector<std::string> left
        = saved ? document->filesLeftOutBySave() : filesLeftOut(*document);
    for (const std::string &name : left)
        std::cerr << "quillane-tool: left out: " << name
                  << " (no NuFX attributes; use quillane-tool add)\n";
    if (!saved)
        return fail(archive.string() + ": " + describeError(error));
    return left.empty() ? 0 : 1;
}

const Registration reg { { "save", kUsage, runSave,
    "Rebuilds ARCHIVE from MIRROR (a folder made by \"quillane-tool open\"), all or nothing.\n"
    "Files copied into the mirror by hand carry no NuFX attributes and are left out: each is\n"
    "named on standard error and the exit status is 1; \"quillane-tool add\" adds such files." } };

} // namespace

} // namespace quillane::tool
