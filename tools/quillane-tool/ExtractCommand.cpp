// SPDX-License-Identifier: Apache-2.0
// quillane-tool extract ARCHIVE [PATH...] [-d DIR] [--forks appledouble|naps|none] [--overwrite]
// Writes the chosen records into DIR, keeping their folders: with their forks, Finder info and
// dates as the window's Extract... writes them (appledouble), under NuLib2's names (naps), or
// their data forks alone (none). Nothing already in DIR is replaced without --overwrite, and
// nothing is written outside DIR whatever the records are called.
#include "Arguments.h"
#include "BinaryIIExtract.h"
#include "Command.h"
#include "EditSession.h"
#include "Messages.h"
#include "NapsNames.h"
#include "OutputFolder.h"

#include "archive/NUError.h"
#include "archive/PackrillArchive.h"
#include "core/tree/NUTreeObject.h"
#include "document/DamageReport.h"
#include "document/MirrorNames.h"
#include "document/PackrillDocument.h"
#include "platform/FileOperations.h"
#include "platform/xattr/AppleDouble.h"

#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <set>

namespace quillane::tool {

namespace {

namespace fs = std::filesystem;

constexpr const char *kUsage = "extract [-d DIR] [--forks appledouble|naps|none] [--overwrite]"
                               " [--include-damaged] [--] ARCHIVE [PATH...]";

enum class Forks { AppleDouble, Naps, None };

// One file to write: the entry's data fork (or disk image), or its resource fork.
struct Output {
    core::NUTreeObject *node = nullptr;
    fs::path target;
    bool resourceFork = false;
    std::int64_t modificationDate = 0;
    std::optional<std::vector<std::uint8_t>> bytes; // the resource fork; else the mirror file
};

bool existsHere(const fs::path &path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0;
}

// The mirror's own path of the entry, for names the archive holds twice.
std::vector<std::string> mirrorComponents(const core::NUTreeObject &node)
{
    return document::splitRecordName(entryName(node), '/');
}

std::optional<Forks> forksNamed(const std::string &name)
{
    if (name == "appledouble")
        return Forks::AppleDouble;
    if (name == "naps")
        return Forks::Naps;
    if (name == "none")
        return Forks::None;
    return std::nullopt;
}

// The chosen entries: every file, or the files at and under each PATH (in the order given,
// each once); the PATHs that name no entry in *missing.
std::vector<core::NUTreeObject *> chosenFiles(
    EditSession &session, const std::vector<std::string> &paths, std::vector<std::string> *missing)
{
    if (paths.empty())
        return session.allFiles();
    std::vector<core::NUTreeObject *> files;
    std::set<core::NUTreeObject *> seen;
    for (const std::string &path : paths) {
        core::NUTreeObject *node = session.find(path);
        if (!node) {
            missing->push_back(path);
            continue;
        }
        for (auto *file : EditSession::filesUnder(*node)) {
            if (seen.insert(file).second)
                files.push_back(file);
        }
    }
    return files;
}

// The files to write for the entries: one per entry, and one more per resource fork under
// NuLib2's names. Nothing, with the reason in *problem, when a work copy cannot be read.
std::optional<std::vector<Output>> plannedOutputs(EditSession &session,
    const std::vector<core::NUTreeObject *> &files, Forks forks, const OutputFolder &folder,
    std::string *problem)
{
    std::vector<Output> outputs;
    std::set<fs::path> planned;
    for (core::NUTreeObject *node : files) {
        if (forks != Forks::Naps) {
            outputs.push_back({ node, folder.join(mirrorComponents(*node)), false, 0, {} });
            continue;
        }
        const auto record = readMirrorRecord(session.mirrorPath(*node), entryName(*node));
        if (!record) {
            *problem = entryName(*node) + ": its work copy cannot be read";
            return std::nullopt;
        }
        auto components = napsComponents(record->components);
        const auto suffixed = [&](std::vector<std::string> names, NapsFork fork) {
            if (!names.empty())
                names.back() += napsSuffix(record->fileType, record->auxType, fork);
            return folder.join(names);
        };
        const NapsFork dataFork = record->isDisk ? NapsFork::DiskImage : NapsFork::Data;
        // A name the archive holds twice: the later record goes under its mirror name.
        if (components.empty() || planned.count(suffixed(components, dataFork)))
            components = napsComponents(mirrorComponents(*node));
        outputs.push_back(
            { node, suffixed(components, dataFork), false, record->modificationDate, {} });
        if (record->hasResourceFork)
            outputs.push_back(
                { node, suffixed(components, NapsFork::Resource), true, record->modificationDate,
                    record->resourceFork.value_or(std::vector<std::uint8_t> {}) });
        planned.insert(outputs.back().target);
        planned.insert(suffixed(components, dataFork));
    }
    return outputs;
}

// Why the outputs may not be written (checked before anything is): a name that cannot be a
// file name, or files already in the folder without --overwrite. Empty when they may.
std::string refusalToWrite(const std::vector<Output> &outputs, Forks forks,
    const fs::path &directory, const fs::path &archive, bool overwrite)
{
    std::vector<std::string> existing;
    for (const Output &output : outputs) {
        if (output.target.empty())
            return archive.string() + ": " + entryName(*output.node)
                + ": its name cannot be written as a file name";
        std::vector<fs::path> written { output.target };
        if (forks == Forks::AppleDouble)
            written.push_back(platform::companionPath(output.target));
        for (const fs::path &path : written) {
            if (existsHere(path))
                existing.push_back(path.lexically_relative(directory).string());
        }
    }
    if (!existing.empty() && !overwrite)
        return "would replace " + nameList(existing) + " in " + directory.string()
            + " (use --overwrite to replace them)";
    return {};
}

// Writes each output; what failed, one line each.
std::vector<std::string> writeOutputs(EditSession &session, const std::vector<Output> &outputs,
    Forks forks, const OutputFolder &folder)
{
    std::vector<std::string> failures;
    for (const Output &output : outputs) {
        std::string problem;
        if (!folder.makeParents(output.target, problem)) {
            failures.push_back(problem);
            continue;
        }
        if (existsHere(output.target) && !platform::removeItem(output.target)) {
            failures.push_back(output.target.string() + ": cannot be replaced");
            continue;
        }
        bool done = false;
        if (forks == Forks::AppleDouble) {
            Error error;
            done = session.editor().copyItemAtNode(
                *output.node, output.target.parent_path(), &error);
            if (!done)
                problem = output.target.string() + ": " + error.message();
        } else if (output.bytes) {
            done = OutputFolder::writeBytes(
                output.target, *output.bytes, output.modificationDate, problem);
        } else {
            done = OutputFolder::copyContents(
                session.mirrorPath(*output.node), output.target, output.modificationDate, problem);
        }
        if (!done)
            failures.push_back(problem);
    }
    return failures;
}

// The damaged records chosen, each named on standard error; with --include-damaged what of
// its data still expands is written as "NAME (damaged)". What failed goes to *failures.
void writeDamaged(EditSession &session, const std::vector<core::NUTreeObject *> &damaged,
    const OutputFolder &folder, const fs::path &directory, const fs::path &archive,
    bool includeDamaged, std::vector<std::string> *failures)
{
    const auto &report = session.document().damage();
    for (core::NUTreeObject *node : damaged) {
        const document::DamagedEntry *entry
            = report ? report->entryForPath(entryName(*node)) : nullptr;
        const std::string what
            = archive.string() + ": " + entryName(*node) + " is damaged (" + node->damage() + ")";
        if (!includeDamaged) {
            std::cerr
                << "quillane-tool: " << what
                << "; not extracted (--include-damaged writes what of its data can be read)\n";
            continue;
        }
        if (!entry || !entry->damagedDataReadable) {
            std::cerr << "quillane-tool: " << what << "; none of its data can be read\n";
            continue;
        }
        const fs::path target = folder.join(mirrorComponents(*node));
        std::string problem;
        if (target.empty() || !folder.makeParents(target, problem)) {
            failures->push_back(problem.empty() ? what + "; its name cannot be written" : problem);
            continue;
        }
        Error error;
        const auto written
            = session.document().extractDamagedEntry(*entry, target.parent_path(), &error);
        if (!written) {
            failures->push_back(what + ": " + describeError(error));
            continue;
        }
        std::cerr << "quillane-tool: warning: " << what << "; its damaged data was written as "
                  << written->lexically_relative(directory).string() << "\n";
    }
}

int runExtract(const Arguments &args)
{
    const ParsedArguments parsed = parseArguments(args,
        { { "--directory", true, "-d" }, { "--forks", true }, { "--overwrite" },
            { "--include-damaged" } });
    if (!parsed.problem.empty() || parsed.operands.empty())
        return usageError(kUsage, parsed.problem);
    const std::string forksName = parsed.value("--forks").value_or("appledouble");
    const std::optional<Forks> chosenForks = forksNamed(forksName);
    if (!chosenForks)
        return usageError(
            kUsage, "--forks is appledouble, naps or none, not \"" + forksName + "\"");
    const Forks forks = *chosenForks;
    const bool overwrite = parsed.has("--overwrite");
    const fs::path archive = parsed.operands[0];
    const std::vector<std::string> paths(parsed.operands.begin() + 1, parsed.operands.end());
    const fs::path directory = parsed.value("--directory").value_or(".");

    std::error_code ec;
    if (fs::exists(directory, ec) && !fs::is_directory(directory, ec))
        return fail(directory.string() + ": not a folder to extract into");
    if (!fs::exists(directory, ec) && !fs::create_directories(directory, ec))
        return fail(directory.string() + ": the folder cannot be made (" + ec.message() + ")");

    // A Binary II archive (not a NuFX archive in a Binary II wrapper, which NufxLib reads) is
    // extracted from its own entry headers, as NuLib2 does.
    {
        Error probe;
        const auto handle = archive::PackrillArchive::openReadOnly(archive, &probe);
        if (!handle && probe.code == archive::kNufxIsBinaryIIArchive)
            return extractBinaryII(archive, paths, directory,
                forks == Forks::Naps       ? BinaryIIForks::Naps
                    : forks == Forks::None ? BinaryIIForks::None
                                           : BinaryIIForks::AppleDouble,
                overwrite);
    }

    EditSession session;
    std::string message;
    if (!session.open(archive, message))
        return fail(message);
    std::vector<std::string> missing;
    std::vector<core::NUTreeObject *> files = chosenFiles(session, paths, &missing);
    if (!missing.empty())
        return fail(archive.string() + ": no such entry: " + nameList(missing));

    // The rows of damaged records (a damaged archive opens with one for each) have no intact
    // data; writeDamaged deals with them.
    std::vector<core::NUTreeObject *> damaged;
    std::erase_if(files, [&](core::NUTreeObject *node) {
        if (!node->isDamaged())
            return false;
        damaged.push_back(node);
        return true;
    });

    const OutputFolder folder(directory);
    std::string problem;
    const auto outputs = plannedOutputs(session, files, forks, folder, &problem);
    if (!outputs)
        return fail(archive.string() + ": " + problem);
    if (const std::string refusal = refusalToWrite(*outputs, forks, directory, archive, overwrite);
        !refusal.empty())
        return fail(refusal);
    std::vector<std::string> failures = writeOutputs(session, *outputs, forks, folder);
    writeDamaged(
        session, damaged, folder, directory, archive, parsed.has("--include-damaged"), &failures);
    if (!failures.empty())
        return fail(failures.front()
            + (failures.size() > 1 ? " (and " + std::to_string(failures.size() - 1) + " more)"
                                   : ""));
    // Damaged records were chosen: their data is not what the archive held.
    return damaged.empty() ? 0 : 1;
}

const Registration reg { { "extract", kUsage, runExtract,
    "Writes the chosen records of ARCHIVE (every record when no PATH is given; a folder\n"
    "chooses everything in it) into DIR (default: the current folder), keeping their folders.\n"
    "  --forks appledouble  forks, Finder info and dates as the window's Extract... writes\n"
    "                       them (the resource fork in the \"._NAME\" companion); the default\n"
    "  --forks naps         NuLib2's names: NAME#ttaaaa for the data fork, NAME#ttaaaar for\n"
    "                       the resource fork, NAME#ttaaaai for a disk image, as nulib2 -xe\n"
    "  --forks none         data forks only\n"
    "  --overwrite          replace files already in DIR (otherwise exit 1, naming them)\n"
    "  --include-damaged    also write the data of damaged records that still expands\n"
    "                       (a CRC fails), as \"NAME (damaged)\", with a warning\n"
    "A damaged archive gives its intact records; each damaged record chosen is named on\n"
    "standard error and the exit status is 1.\n"
    "Nothing is written outside DIR, whatever the records are called. A Binary II archive\n"
    "(not NuFX) is extracted from its own entries, as nulib2 does." } };

} // namespace

} // namespace quillane::tool
