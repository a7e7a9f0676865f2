// SPDX-License-Identifier: Apache-2.0
#include "BinaryIIExtract.h"

#include "Command.h"
#include "Messages.h"
#include "NapsNames.h"
#include "OutputFolder.h"

#include "archive/BinaryIIDirectory.h"
#include "core/convert/TypesConvert.h"
#include "core/tree/KeptProdosTypes.h"
#include "document/MirrorNames.h"
#include "platform/FileAttributes.h"

#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <set>

namespace quillane::tool {

namespace fs = std::filesystem;

namespace {

// Extracts the entries of a Binary II archive in two passes, so that a bad request is refused
// before the disk is touched. extractBinaryII lists the entries, and plannedOutputs picks those
// the PATHs choose and gives each a target. Unknown PATHs, unwritable entries and, without
// overwrite, files already there each end the command at that stage. Only then does writeOutput
// make the folders and files one by one, collecting failures instead of stopping.
bool existsHere(const fs::path &path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0;
}

// An entry's name below a chosen PATH (or every entry when none was chosen).
bool chosen(const std::string &name, const std::vector<std::string> &paths)
{
    if (paths.empty())
        return true;
    for (std::string path : paths) {
        // "DIR/" is made to match like "DIR"; the size test leaves a lone "/" as it is.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        // The added slash keeps "DIR" from choosing "DIRECTORY" while it still chooses "DIR/FILE".
        if (name == path || name.starts_with(path + "/"))
            return true;
    }
    return false;
}

std::optional<std::vector<std::uint8_t>> dataOf(
    const fs::path &archive, const archive::BinaryIIEntry &entry)
{
    std::ifstream in(archive, std::ios::binary);
    std::vector<std::uint8_t> bytes(entry.length);
    // A read that ends before entry.length bytes sets the stream's fail state, so a cut-off entry
    // gives nothing rather than a partly filled buffer. An entry of length 0 gives an empty
    // vector.
    if (!in.seekg(std::streamoff(entry.dataOffset))
        || !in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size())))
        return std::nullopt;
    return bytes;
}

// One entry to write: a file, or a folder to make.
struct Output {
    // Points into the entry list held by extractBinaryII, which must outlive the outputs and not
    // be changed meanwhile.
    const archive::BinaryIIEntry *entry = nullptr;
    fs::path target;
};

// The chosen entries and where each goes; the PATHs that chose something go to *found, the
// entries that cannot be written (names, squeezed or encrypted data) to *problems.
std::vector<Output> plannedOutputs(const std::vector<archive::BinaryIIEntry> &entries,
    const std::vector<std::string> &paths, BinaryIIForks forks, const OutputFolder &folder,
    std::set<std::string> *found, std::vector<std::string> *problems)
{
    std::vector<Output> outputs;
    for (const auto &entry : entries) {
        const std::string &name = entry.item.fileName;
        if (!chosen(name, paths))
            continue;
        // Each PATH is tested by itself, so with "DIR" and "DIR/FILE" the one entry marks both as
        // found. This comes before the checks below, so a PATH whose entry cannot be written is
        // not reported as missing.
        for (const std::string &path : paths) {
            if (chosen(name, { path }))
                found->insert(path);
        }
        auto components = napsComponents(document::splitRecordName(name, '/'));
        // The suffix carries the file and aux type in the name, so it goes on the last component
        // alone, and not on folders. The empty test must come before back(), which needs an
        // element.
        if (forks == BinaryIIForks::Naps && !entry.isDirectory && !components.empty())
            components.back()
                += napsSuffix(entry.item.fileType, entry.item.auxType, NapsFork::Data);
        const fs::path target = folder.join(components);
        if (target.empty() || components.empty()) {
            problems->push_back(name + ": its name cannot be written as a file name");
            continue;
        }
        // Squeezed or encrypted data would come out as something else than the file.
        if (entry.isSqueezed || entry.isEncrypted) {
            problems->push_back(name + (entry.isSqueezed ? " is squeezed" : " is encrypted")
                + ", which extract does not undo");
            continue;
        }
        outputs.push_back({ &entry, target });
    }
    return outputs;
}

// Writes one entry (its folder, or its data with the types and dates the forks choice keeps);
// what failed, one line each.
void writeOutput(const fs::path &archive, const Output &output, BinaryIIForks forks,
    const OutputFolder &folder, std::vector<std::string> *failures)
{
    const archive::BinaryIIEntry &entry = *output.entry;
    std::string problem;
    // The parents come first because create_directory makes just the last level of a path.
    if (!folder.makeParents(output.target, problem)) {
        failures->push_back(problem);
        return;
    }
    if (entry.isDirectory) {
        std::error_code ec;
        fs::create_directory(output.target, ec);
        // The outcome is judged by what is there afterwards, not by ec, so a folder that already
        // exists is fine. symlink_status does not follow links, so a link to a folder counts as a
        // failure.
        if (!fs::is_directory(fs::symlink_status(output.target, ec)))
            failures->push_back(output.target.string() + ": the folder cannot be made");
        return;
    }
    // The data is read before the old file is removed, so an entry that is cut off leaves the
    // existing file in place.
    const auto bytes = dataOf(archive, entry);
    if (!bytes) {
        failures->push_back(entry.item.fileName + ": its data is cut off in the archive");
        return;
    }
    // existsHere uses lstat, so a symbolic link counts as existing even when it points nowhere,
    // and unlink removes the link itself, not the file it points to.
    if (existsHere(output.target) && ::unlink(output.target.c_str()) != 0) {
        failures->push_back(output.target.string() + ": cannot be replaced");
        return;
    }
    const std::int64_t modified = entry.item.modificationDateTime;
    if (!OutputFolder::writeBytes(output.target, *bytes, modified, problem)) {
        failures->push_back(problem);
        return;
    }
    // Naps has the types in the file name already and None drops them, so this step is for
    // AppleDouble alone.
    if (forks == BinaryIIForks::AppleDouble) {
        // Type and creator codes and dates as Extract... gives them, and the exact types
        // where the codes cannot hold them.
        const core::ProdosTypes types { entry.item.fileType, entry.item.auxType };
        // A failure here is noted, but the file stays and its dates are still set.
        if (!core::setExactProdosTypes(output.target, types))
            failures->push_back(output.target.string() + ": its file type cannot be kept");
        // The attributes are read after the types are set and passed back with just the two dates
        // changed.
        if (auto attributes = platform::fileAttributes(output.target)) {
            attributes->modificationDate = modified;
            attributes->creationDate = entry.item.creationDateTime;
            platform::setFileAttributes(output.target, *attributes);
        }
    }
}

} // namespace

int extractBinaryII(const fs::path &archive, const std::vector<std::string> &paths,
    const fs::path &directory, BinaryIIForks forks, bool overwrite)
{
    Error error;
    const auto entries = archive::listBinaryIIEntries(archive, &error);
    if (!entries)
        return fail(archive.string() + ": " + describeError(error));

    const OutputFolder folder(directory);
    std::set<std::string> found;
    std::vector<std::string> problems;
    const std::vector<Output> outputs
        = plannedOutputs(*entries, paths, forks, folder, &found, &problems);
    std::vector<std::string> missing;
    // With no PATHs this loop finds nothing missing, and an archive without entries then ends with
    // status 0.
    for (const std::string &path : paths) {
        if (!found.count(path))
            missing.push_back(path);
    }
    if (!missing.empty())
        return fail(archive.string() + ": no such entry: " + nameList(missing));
    // The first problem is shown in full and the rest counted: three problems give the first and
    // "(and 2 more)".
    if (!problems.empty())
        return fail(archive.string() + ": " + problems.front()
            + (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : "")
            + "; nothing was written");

    // Everything is checked before anything is written.
    std::vector<std::string> existing;
    for (const Output &output : outputs) {
        // Folders are left out because an existing one is reused, not replaced.
        if (!output.entry->isDirectory && existsHere(output.target))
            existing.push_back(output.target.lexically_relative(directory).string());
    }
    if (!existing.empty() && !overwrite)
        return fail("would replace " + nameList(existing) + " in " + directory.string()
            + " (use --overwrite to replace them)");

    std::vector<std::string> failures;
    // One failed entry does not stop the others; what was written stays, and the exit status is
    // still 1.
    for (const Output &output : outputs)
        writeOutput(archive, output, forks, folder, &failures);
    if (!failures.empty())
        return fail(failures.front()
            + (failures.size() > 1 ? " (and " + std::to_string(failures.size() - 1) + " more)"
                                   : ""));
    return 0;
}

} // namespace quillane::tool
