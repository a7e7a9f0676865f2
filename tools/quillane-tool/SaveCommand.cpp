// quillane-tool save MIRROR ARCHIVE [--compression N]: rebuilds ARCHIVE from a work mirror, as
// a document whose mirror is MIRROR and whose file is ARCHIVE would.
#include "Command.h"
#include "DocumentCommandSupport.h"

#include "document/PackrillDocument.h"

#include <filesystem>

namespace quillane::tool {

namespace {

int runSave(const Arguments &args)
{
    const auto parsed = parseDocumentArguments(args, true, false);
    if (!parsed.problem.empty())
        return fail(parsed.problem);
    if (parsed.positional.size() != 2)
        return fail("usage: quillane-tool save MIRROR ARCHIVE [--compression N]");
    const std::filesystem::path mirror = parsed.positional[0];
    const std::filesystem::path archive = parsed.positional[1];
    std::error_code ec;
    if (!std::filesystem::is_directory(mirror, ec))
        return fail(
            mirror.string() + ": not a folder (a work mirror made by \"quillane-tool open\")");

    const int compression = compressionOrSetting(parsed);
    QuietLog quiet;
    document::PackrillDocument document(mirror);
    document.setOriginalURL(archive);
    document.setIsDirty(true);
    Error error;
    const bool saved = document.saveDocument(compression, &error);
    quiet.restore();
    if (!saved)
        return fail(archive.string() + ": " + error.message());
    return 0;
}

const Registration reg { { "save", "save MIRROR ARCHIVE [--compression N]", runSave } };

} // namespace

} // namespace quillane::tool
