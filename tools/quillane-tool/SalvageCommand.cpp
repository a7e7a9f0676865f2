// SPDX-License-Identifier: Apache-2.0
// quillane-tool salvage DAMAGED OUT [--compression N]: every record of DAMAGED that reads
// intact goes into the new archive OUT; DAMAGED is never written. Without --compression the
// records are copied byte for byte; with it they are expanded and compressed again.
// Exit 0 when at least one record was recovered, 1 when none (then OUT is not made). Damaged
// records whose data can still be had in part are named on standard error, with the way to it.
#include "Command.h"
#include "DocumentCommandSupport.h"

#include "archive/salvage/ArchiveSalvage.h"
#include "document/PackrillDocument.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

namespace quillane::tool {

namespace {

using archive::salvage::ArchiveSalvage;
using archive::salvage::groupedNumber;

// The intact records saved once more through the document, with another compression.
bool recompressInto(
    const ArchiveSalvage &salvage, const std::filesystem::path &out, int compression, Error &error)
{
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path(ec);
    std::string temp
        = ((ec ? std::filesystem::path("/tmp") : folder) / "quillane-salvaged-XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = { kCocoaErrorDomain, kFileWriteUnknownError, "No temporary file could be made.", {},
            {}, { "OK" } };
        return false;
    }
    ::close(fd);
    bool done = salvage.writeIntactRecords(temp, &error);
    if (done) {
        document::PackrillDocument document;
        done = document.readFromURL(temp, &error);
        if (done) {
            document.setOriginalURL(out);
            done = document.saveDocument(compression, &error);
        }
        if (document.hasMirror())
            std::filesystem::remove_all(document.archiveInSituPath(), ec);
    }
    std::filesystem::remove(temp, ec);
    return done;
}

int runSalvage(const Arguments &args)
{
    const auto parsed = parseDocumentArguments(args, true, false);
    if (!parsed.problem.empty())
        return fail(parsed.problem);
    if (parsed.positional.size() != 2)
        return fail("usage: quillane-tool salvage DAMAGED OUT [--compression N]");
    const std::filesystem::path in = parsed.positional[0];
    const std::filesystem::path out = parsed.positional[1];
    std::error_code ec;
    if (!std::filesystem::exists(in, ec))
        return fail(in.string() + ": No such file or directory");
    if (std::filesystem::exists(out, ec) && std::filesystem::equivalent(in, out, ec))
        return fail(out.string() + ": is the damaged archive itself, which is never written");
    if (std::filesystem::is_directory(out, ec))
        return fail(out.string() + ": Is a directory");

    QuietLog quiet;
    Error error;
    const auto salvage = ArchiveSalvage::open(in, &error);
    if (!salvage) {
        quiet.restore();
        return fail(in.string() + ": " + error.message());
    }
    const std::size_t recovered = salvage->intactCount();
    bool done = recovered > 0;
    if (done) {
        done = parsed.compression ? recompressInto(*salvage, out, *parsed.compression, error)
                                  : salvage->writeIntactRecords(out, &error);
    }
    quiet.restore();
    std::cout << groupedNumber(recovered) << " of " << groupedNumber(salvage->expectedCount())
              << " records recovered\n";
    for (const auto &record : salvage->records()) {
        if (!record.intact && record.damagedDataReadable)
            std::cerr << "quillane-tool: " << in.string() << ": " << record.name << " is damaged ("
                      << record.reason << ") and not in " << out.string()
                      << "; quillane-tool extract --include-damaged writes what of its data can "
                         "be read\n";
    }
    if (recovered == 0)
        return fail(
            in.string() + ": no record could be read, so " + out.string() + " was not made");
    if (!done)
        return fail(out.string() + ": " + error.message());
    return 0;
}

const Registration reg { { "salvage", "salvage DAMAGED OUT [--compression N]", runSalvage } };

} // namespace

} // namespace quillane::tool
