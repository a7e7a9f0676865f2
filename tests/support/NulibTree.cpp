// SPDX-License-Identifier: Apache-2.0
#include "support/NulibTree.h"

#include "support/DiskImageBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quillane::test {

// Runs nulib2 through a small shell script that changes folder first, to extract an archive or to
// make one. Extraction goes into a temporary folder that is read back into a map before it is
// removed, so the caller holds only bytes. Paths reach the script as positional parameters, so
// spaces and quotes in them are not parsed by the shell.
std::optional<ExtractedTree> nulibExtractTree(
    const std::filesystem::path &archive, std::string *why)
{
    TempDir dir;
    // The script changes folder before nulib2 opens the archive, so a relative path would no
    // longer lead to it.
    const auto absolute = std::filesystem::absolute(archive);
    const auto result = run({ "sh", "-c", "cd \"$1\" && exec nulib2 -xe \"$2\"", "sh",
        dir.path().string(), absolute.string() });
    if (result.exitCode != 0) {
        if (why)
            *why = result.out + result.err;
        return std::nullopt;
    }
    ExtractedTree tree;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        // Only regular files are kept; an empty folder leaves no trace in the tree.
        if (entry.is_regular_file())
            tree[entry.path().lexically_relative(dir.path()).string()] = readFile(entry.path());
    }
    return tree;
}

CommandResult nulib2Archive(const std::filesystem::path &folder,
    const std::filesystem::path &archive, const NamedBytes &files, const std::string &options,
    std::vector<std::string> names)
{
    for (const auto &[name, bytes] : files) {
        std::filesystem::create_directories((folder / name).parent_path());
        writeFile(folder / name, bytes);
    }
    if (names.empty()) {
        for (const auto &file : files)
            names.push_back(file.first);
    }
    // The word after the script is its $0 and the folder is $1; after the shift "$@" is the
    // options, the archive and the names.
    std::vector<std::string> argv { "sh", "-c", "cd \"$1\" && shift && exec nulib2 \"$@\"", "sh",
        folder.string(), options, std::filesystem::absolute(archive).string() };
    argv.insert(argv.end(), names.begin(), names.end());
    return run(argv);
}

std::filesystem::path nulib2ArchiveOfADiskFile(const std::filesystem::path &folder)
{
    ProdosImageBuilder builder("MYDISK", 280);
    const int stuff = builder.addFolder(0, "STUFF");
    builder.addFile(stuff, { "NOTE", 0x04, 0, 0xC3, std::vector<std::uint8_t>(700, 'x') });
    const auto image = builder.build();
    const auto archive = folder / "images.shk";
    const auto made = nulib2Archive(
        folder / "files", archive, { { "DISK.PO", { image.begin(), image.end() } } });
    if (made.exitCode != 0) {
        // The test goes on after this failure, so callers must check for the empty path.
        ADD_FAILURE() << "nulib2 could not make " << archive << ": " << made.out << made.err;
        return {};
    }
    return archive;
}

} // namespace quillane::test
