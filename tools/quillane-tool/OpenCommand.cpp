// quillane-tool open ARCHIVE: extracts the archive into a new work mirror and prints its path.
#include "Command.h"
#include "DamageReporting.h"
#include "DocumentCommandSupport.h"

#include "document/PackrillDocument.h"

#include <filesystem>
#include <iostream>

namespace quillane::tool {

namespace {

int runOpen(const Arguments &args)
{
    const auto parsed = parseDocumentArguments(args, false, false);
    if (!parsed.problem.empty())
        return fail(parsed.problem);
    if (parsed.positional.size() != 1)
        return fail("usage: quillane-tool open ARCHIVE");
    const std::filesystem::path archive = parsed.positional[0];

    document::PackrillDocument document;
    Error error;
    if (!openQuietly(document, archive, error))
        return fail(archive.string() + ": " + error.message());
    std::string mirror = document.archiveInSituPath();
    if (mirror.size() > 1 && mirror.back() == '/')
        mirror.pop_back();
    std::cout << mirror << '\n';
    // The mirror holds the intact records only: say so, and what is missing.
    if (document.damage()) {
        std::cout.flush();
        return reportDamage(archive.string(), *document.damage());
    }
    return 0;
}

const Registration reg { { "open", "open ARCHIVE", runOpen } };

} // namespace

} // namespace quillane::tool
