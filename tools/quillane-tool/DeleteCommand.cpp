// SPDX-License-Identifier: Apache-2.0
// quillane-tool delete ARCHIVE PATH...: removes entries (a folder with everything in it), as the
// window's Delete does, and saves.
#include "Arguments.h"
#include "Command.h"
#include "EditSession.h"

#include "core/tree/NUTreeObject.h"

#include <set>

namespace quillane::tool {

namespace {

// Deletes the chosen entries from an archive and saves it. runDelete checks the arguments, opens
// an EditSession, turns the PATHs into tree nodes and counts the files under them, and only then
// removes the nodes and saves. Each failure before removeItems returns without saving.
constexpr const char *kUsage = "delete [--compression N] [--] ARCHIVE PATH...";

int runDelete(const Arguments &args)
{
    const ParsedArguments parsed = parseArguments(args, { { "--compression", true } });
    std::string problem = parsed.problem;
    // compressionArgument runs only when parsing went well, so the first problem is the one
    // reported. It returns nothing only with problem set, which is why *compression can be read
    // further down.
    const auto compression = problem.empty() ? compressionArgument(parsed, problem) : std::nullopt;
    if (!problem.empty() || parsed.operands.size() < 2)
        return usageError(kUsage, problem);
    const std::string archive = parsed.operands[0];

    EditSession session;
    std::string message;
    if (!session.open(archive, message))
        return fail(message);
    std::string problemOfPaths;
    const auto nodes = session.editableEntries(
        { parsed.operands.begin() + 1, parsed.operands.end() }, "deleted", problemOfPaths);
    if (!nodes)
        return fail(archive + ": " + problemOfPaths);
    // A set, because PATHs may overlap: "DIR" holding two files together with "DIR/A" must count
    // as two files, not three, or the comparison with allFiles would be wrong.
    std::set<core::NUTreeObject *> deletedFiles;
    for (core::NUTreeObject *node : *nodes) {
        for (auto *file : EditSession::filesUnder(*node))
            deletedFiles.insert(file);
    }
    if (deletedFiles.size() == session.allFiles().size())
        return fail(archive
            + ": that would delete every record, and an archive keeps at least one"
              " (nothing was deleted)");
    session.editor().removeItems(*nodes);
    if (!session.save(*compression, message))
        return fail(message);
    return 0;
}

// Constructing this object at program start is what makes the command known to runCommandLine.
const Registration reg { { "delete", kUsage, runDelete,
    "Deletes the entries at each PATH from ARCHIVE (a folder with everything in it) and saves\n"
    "it, all or nothing: a PATH that is not in the archive changes nothing." } };

} // namespace

} // namespace quillane::tool
