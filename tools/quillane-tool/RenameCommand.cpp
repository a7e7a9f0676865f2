// SPDX-License-Identifier: Apache-2.0
// quillane-tool rename ARCHIVE FROM TO: moves an entry (a folder with everything in it) inside
// the archive, to a new name, a new folder or both, and saves.
#include "Arguments.h"
#include "Command.h"
#include "EditSession.h"

#include "core/tree/NUTreeObject.h"
#include "document/edit/ItemCopy.h"
#include "platform/FileOperations.h"

namespace quillane::tool {

namespace {

namespace fs = std::filesystem;

// Moves one entry within an archive's tree and saves the archive. runRename first works out the
// destination folder and name from TO, then refuses bad names, taken targets and moves of a folder
// into itself, and only then changes anything. The change is made in the session's work copy,
// either through the editor or as a file move followed by a tree rebuild. The save comes last, so
// an earlier failure returns without it.
constexpr const char *kUsage = "rename [--compression N] [--] ARCHIVE FROM TO";

// Strips slashes from both ends: "/docs/new/" becomes "docs/new", and "/" or "//" becomes empty,
// which runRename refuses. Slashes in the middle stay.
std::string trimmed(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    while (!path.empty() && path.front() == '/')
        path.erase(path.begin());
    return path;
}

int runRename(const Arguments &args)
{
    const ParsedArguments parsed = parseArguments(args, { { "--compression", true } });
    std::string problem = parsed.problem;
    const auto compression = problem.empty() ? compressionArgument(parsed, problem) : std::nullopt;
    if (!problem.empty() || parsed.operands.size() != 3)
        return usageError(kUsage, problem);
    const std::string archive = parsed.operands[0];
    const std::string to = trimmed(parsed.operands[2]);

    EditSession session;
    std::string message;
    if (!session.open(archive, message))
        return fail(message);
    core::NUTreeObject *from = session.find(parsed.operands[1]);
    if (!from)
        return fail(archive + ": no such entry: " + parsed.operands[1]);
    if (to.empty())
        return fail(archive + ": the new name is empty");
    if (isInsideImage(*from))
        return fail(archive + ": " + insideImageProblem(*from));

    // TO is a folder of the archive: FROM goes into it under its own name (as mv does).
    core::NUTreeObject *folder = nullptr;
    std::string name;
    // The test against from lets a folder renamed to its own path reach the "already there" exit
    // below instead of being moved into itself.
    if (core::NUTreeObject *existing = session.find(to);
        existing && isFolder(*existing) && existing != from) {
        folder = existing;
        name = from->fileName();
    } else {
        // For "docs/new.txt" the folder is "docs" and the name "new.txt". Without a slash folder
        // stays null, which stands for the top level of the archive.
        const auto slash = to.rfind('/');
        name = slash == std::string::npos ? to : to.substr(slash + 1);
        if (slash != std::string::npos) {
            folder = session.find(to.substr(0, slash));
            if (!folder || !isFolder(*folder))
                return fail(archive + ": no such folder: " + to.substr(0, slash));
        }
    }
    if (!document::edit::isSafeEntryName(name) || !platform::isEntryName(name))
        return fail(archive + ": \"" + name + "\" cannot be an entry's name");
    // Built from the folder's own entry name, so it can be compared with other entry names
    // whichever way TO was typed.
    const std::string target = (folder ? entryName(*folder) + "/" : std::string()) + name;
    if (target == entryName(*from))
        return 0; // already there
    if (session.find(target))
        return fail(archive + ": " + target + " is in the archive already (nothing was renamed)");
    // The added slash keeps siblings apart: "A" may go to "AB/A", but "A/sub/A" is refused.
    if (folder && (folder == from || target.starts_with(entryName(*from) + "/")))
        return fail(archive + ": " + entryName(*from) + " cannot go into itself");

    const std::string fromName = entryName(*from); // the node goes when the tree is rebuilt
    // With the name unchanged only the parent differs, and the editor can do the move. A new name
    // needs the file moved in the mirror.
    if (name == from->fileName()) {
        // Only the folder changes: the window's move of an entry dragged into a folder.
        if (!session.editor().handleInternalDrops({ from }, folder))
            return fail(archive + ": " + entryName(*from) + " could not be moved");
    } else {
        const fs::path source = session.mirrorPath(*from);
        const fs::path destination
            = fs::path(session.document().archiveInSituPath()) / fs::path(target);
        Error error;
        if (!platform::moveItem(source, destination, &error))
            return fail(
                archive + ": " + entryName(*from) + " could not be renamed: " + error.message());
        // The move changed only the mirror on disk, so the tree is built again from there; from
        // and folder must not be used after this.
        session.document().rebuildTree();
        session.document().setIsDirty(true);
    }
    // Confirms that the entry really stands at its new path before the archive is saved.
    if (!session.find(target))
        return fail(archive + ": " + fromName + " could not be moved to " + target);
    if (!session.save(*compression, message))
        return fail(message);
    return 0;
}

const Registration reg { { "rename", kUsage, runRename,
    "Moves the entry FROM (a folder with everything in it) to TO inside ARCHIVE and saves it.\n"
    "When TO is a folder of the archive FROM goes into it; otherwise TO is the new path (its\n"
    "folder must be in the archive). An entry already at TO is never replaced." } };

} // namespace

} // namespace quillane::tool
