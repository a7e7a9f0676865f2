// quillane-tool recompress IN OUT [--compression N]: opens IN and saves it as OUT; IN is not
// changed.
#include "Command.h"
#include "DocumentCommandSupport.h"

#include "document/PackrillDocument.h"

#include <filesystem>

namespace quillane::tool {

namespace {

int runRecompress(const Arguments &args)
{
    const auto parsed = parseDocumentArguments(args, true, false);
    if (!parsed.problem.empty())
        return fail(parsed.problem);
    if (parsed.positional.size() != 2)
        return fail("usage: quillane-tool recompress IN OUT [--compression N]");
    const std::filesystem::path in = parsed.positional[0];
    const std::filesystem::path out = parsed.positional[1];
    std::error_code ec;
    if (std::filesystem::exists(out, ec) && std::filesystem::equivalent(in, out, ec))
        return fail(
            out.string() + ": is the same file as " + in.string() + ", which stays untouched");

    const int compression = compressionOrSetting(parsed);
    QuietLog quiet;
    document::PackrillDocument document;
    Error error;
    bool done = document.readFromURL(in, &error);
    std::string failed = in.string();
    if (done) {
        document.setOriginalURL(out);
        done = document.saveDocument(compression, &error);
        failed = out.string();
    }
    if (document.hasMirror())
        std::filesystem::remove_all(document.archiveInSituPath(), ec);
    quiet.restore();
    if (!done)
        return fail(failed + ": " + error.message());
    return 0;
}

const Registration reg { { "recompress", "recompress IN OUT [--compression N]", runRecompress } };

} // namespace

} // namespace quillane::tool
