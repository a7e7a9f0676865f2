// SPDX-License-Identifier: Apache-2.0
// quillane-tool set ARCHIVE PATH... [--type TT] [--aux AAAA] [--access LETTERS]: the attribute
// editor's Apply over the files at PATH, then the save.
#include "Arguments.h"
#include "Command.h"
#include "EditSession.h"

#include "core/tree/NUTreeObject.h"
#include "document/edit/AttributeEditing.h"

namespace quillane::tool {

namespace {

using document::edit::AccessBit;

// Changes file type, aux type and access of files in an archive, then saves it once. runSet
// gathers the options into a single AttributeChange, with accessChange turning the access letters
// into bits, and one problem string carries the first error through the parsing steps. The session
// then resolves the paths, applies the change to its work copy and saves. A folder among the
// entries or a file that could not be changed ends the command before the save.
constexpr const char *kUsage
    = "set [--type TT] [--aux AAAA] [--access dnbiwr] [--compression N] [--] ARCHIVE PATH...";

// "dnbiwr" letters, the way ProDOS lists access: destroy, rename, backup, invisible, write,
// read. Each letter given turns its bit on, each one left out turns it off; "-" stands for
// one left out ("dn--wr").
std::optional<document::edit::AttributeChange> accessChange(
    const std::string &letters, std::string &problem)
{
    document::edit::AttributeChange change;
    const std::pair<char, AccessBit> bits[]
        = { { 'd', AccessBit::Destroy }, { 'n', AccessBit::Rename }, { 'b', AccessBit::Backup },
              { 'i', AccessBit::Invisible }, { 'w', AccessBit::Write }, { 'r', AccessBit::Read } };
    // Every bit starts as an explicit off, so "wr" turns write and read on and the other four off.
    for (std::size_t i = 0; i < document::edit::kAccessBits.size(); ++i)
        change.access[i] = false;
    for (const char c : letters) {
        if (c == '-')
            continue;
        bool known = false;
        for (const auto &[letter, bit] : bits) {
            // Accepts the capital as well: for 'd' the sum gives 'D'.
            if (c != letter && c != letter - 'a' + 'A')
                continue;
            known = true;
            // The slot is found by bit, so the order of the letters need not match the order of
            // kAccessBits.
            for (std::size_t i = 0; i < document::edit::kAccessBits.size(); ++i) {
                if (document::edit::kAccessBits[i] == bit)
                    change.access[i] = true;
            }
        }
        if (!known) {
            problem = "--access takes the letters d, n, b, i, w and r, not \"" + letters + "\"";
            return std::nullopt;
        }
    }
    return change;
}

int runSet(const Arguments &args)
{
    const ParsedArguments parsed = parseArguments(args,
        { { "--type", true }, { "--aux", true }, { "--access", true }, { "--compression", true } });
    std::string problem = parsed.problem;
    document::edit::AttributeChange change;
    if (problem.empty() && parsed.has("--access")) {
        // This replaces the whole change, so it has to come before the file type and aux type are
        // filled in.
        if (auto access = accessChange(*parsed.value("--access"), problem))
            change = *access;
    }
    // Each step runs only while problem is empty, so a later option cannot overwrite the first
    // message.
    if (problem.empty())
        change.fileType = hexOption(parsed, "--type", 0xFF, problem);
    if (problem.empty())
        change.auxType = hexOption(parsed, "--aux", 0xFFFF, problem);
    const auto compression = problem.empty() ? compressionArgument(parsed, problem) : std::nullopt;
    // --compression alone does not count as something to set.
    if (problem.empty() && !parsed.has("--type") && !parsed.has("--aux") && !parsed.has("--access"))
        problem = "nothing to set: give --type, --aux or --access";
    if (!problem.empty() || parsed.operands.size() < 2)
        return usageError(kUsage, problem);
    const std::string archive = parsed.operands[0];

    EditSession session;
    std::string message;
    if (!session.open(archive, message))
        return fail(message);
    // problem is known to be empty here and is reused for the message about the paths.
    const auto files = session.editableEntries(
        { parsed.operands.begin() + 1, parsed.operands.end() }, "changed", problem);
    if (!files)
        return fail(archive + ": " + problem);
    // The whole list is checked before the first write, so a folder given last still leaves the
    // earlier files unchanged.
    for (core::NUTreeObject *node : *files) {
        if (isFolder(*node))
            return fail(archive + ": " + entryName(*node)
                + " is a folder, and folders have no attributes to set (nothing was changed)");
    }
    // With three files and two written, the message reports one that could not be changed, and the
    // two changes are not saved.
    const std::size_t written = session.applyAttributes(*files, change);
    if (written != files->size())
        return fail(archive + ": the attributes of " + std::to_string(files->size() - written)
            + " file(s) could not be changed (nothing was saved)");
    session.document().setIsDirty(true);
    if (!session.save(*compression, message))
        return fail(message);
    return 0;
}

const Registration reg { { "set", kUsage, runSet,
    "Changes the ProDOS file type (--type, hexadecimal), aux type (--aux, hexadecimal) and\n"
    "access (--access: the letters of the bits to turn on, d destroy, n rename, b backup,\n"
    "i invisible, w write, r read; the others go off) of the files at each PATH, as the\n"
    "attribute editor's Apply does, and saves ARCHIVE. What is not given stays as it was." } };

} // namespace

} // namespace quillane::tool
