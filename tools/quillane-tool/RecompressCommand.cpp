// SPDX-License-Identifier: Apache-2.0
// quillane-tool recompress IN OUT [--compression N]: opens IN and saves it as OUT; IN is not
// changed.
#include "Arguments.h"
#include "Command.h"
#include "DocumentCommandSupport.h"
#include "Messages.h"

#include <filesystem>

namespace quillane::tool {

namespace {

// Reads one archive into a work document, points that document at a second path and saves it
// there. Arguments and paths are checked first, so a refused call neither reads nor writes an
// archive. Both steps share one Error, and the failure message names the file whose step went
// wrong.
constexpr const char *kUsage = "recompress [--compression N] [--] IN OUT";

int runRecompress(const Arguments &args)
{
    const ParsedArguments parsed = parseArguments(args, { { "--compression", true } });
    std::string problem = parsed.problem;
    const auto compression = problem.empty() ? compressionArgument(parsed, problem) : std::nullopt;
    if (!problem.empty() || parsed.operands.size() != 2)
        return usageError(kUsage, problem);
    const std::filesystem::path in = parsed.operands[0];
    const std::filesystem::path out = parsed.operands[1];
    std::error_code ec;
    // equivalent compares the files themselves, not the spelling of the paths, so a link to IN is
    // caught as well.
    if (std::filesystem::exists(out, ec) && std::filesystem::equivalent(in, out, ec))
        return fail(
            out.string() + ": is the same file as " + in.string() + ", which stays untouched");

    QuietLog quiet;
    WorkDocument document;
    Error error;
    bool done = document->readFromURL(in, &error);
    std::string failed = in.string();
    if (done) {
        // saveDocument takes no path, so the target has to be set before it, and after the read
        // from IN.
        document->setOriginalURL(out);
        done = document->saveDocument(*compression, &error);
        failed = out.string();
    }
    // Standard error is put back before a failure is reported.
    quiet.restore();
    if (!done)
        return fail(failed + ": " + describeError(error));
    return 0;
}

const Registration reg { { "recompress", kUsage, runRecompress,
    "Opens IN and saves it as OUT with compression N (0 to 7; default: the\n"
    "\"compressionFormat\" setting). IN is never changed." } };

} // namespace

} // namespace quillane::tool
