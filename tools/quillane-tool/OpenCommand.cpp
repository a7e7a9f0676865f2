// SPDX-License-Identifier: Apache-2.0
// quillane-tool open ARCHIVE: extracts the archive into a new work mirror and prints its path.
#include "Arguments.h"
#include "Command.h"
#include "DamageReporting.h"
#include "DocumentCommandSupport.h"
#include "Messages.h"

#include <filesystem>
#include <iostream>

namespace quillane::tool {

namespace {

constexpr const char *kUsage = "open [--] ARCHIVE";

int runOpen(const Arguments &args)
{
    const ParsedArguments parsed = parseArguments(args, {});
    if (!parsed.problem.empty() || parsed.operands.size() != 1)
        return usageError(kUsage, parsed.problem);
    const std::filesystem::path archive = parsed.operands[0];

    WorkDocument document;
    Error error;
    if (!openQuietly(*document, archive, error))
        return fail(archive.string() + ": " + describeError(error));
    document.keepMirror();
    std::string mirror = document->archiveInSituPath();
    if (mirror.size() > 1 && mirror.back() == '/')
        mirror.pop_back();
    std::cout << mirror << '\n';
    // The mirror holds the intact records only: say so, and what is missing.
    if (document->damage()) {
        std::cout.flush();
        return reportDamage(archive.string(), *document->damage());
    }
    return 0;
}

const Registration reg { { "open", kUsage, runOpen,
    "Extracts ARCHIVE into a new work mirror, the folder the window edits, and prints its path.\n"
    "The mirror stays; \"quillane-tool save MIRROR ARCHIVE\" turns it back into an archive." } };

} // namespace

} // namespace quillane::tool
