// SPDX-License-Identifier: Apache-2.0
#include "EditSession.h"

#include "Messages.h"

#include "NapsNames.h"

#include "core/tree/KeptProdosTypes.h"
#include "core/tree/NUTreeObject.h"
#include "document/MirrorNames.h"
#include "platform/FileAttributes.h"

namespace quillane::tool {

namespace fs = std::filesystem;

namespace {

// Works on one archive through its mirror on disk: open or create readies the document, find and
// editableEntries turn typed paths into tree nodes, filesUnder and allFiles gather file nodes, and
// save writes the document back. The nodes handed out stay owned by the document's tree. Run open
// or create first, since they also record the archive path that save puts before its error.
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A disk image is one file (its mirror file); what it holds is walked only when asked for, as
// when a PATH inside the image was named.
void collectFiles(core::NUTreeObject &node, std::vector<core::NUTreeObject *> &files, bool inside)
{
    // Without the flag, a walk from above drops whatever lies within an image, while the image's
    // own node is still added below.
    if (isInsideImage(node) && !inside)
        return;
    // A folder within an image fails isFolder too, so the second test is what lets the walk go
    // down into it. An empty folder adds nothing.
    if (!isFolder(node) && !(isInsideImage(node) && node.hasChildrenList())) {
        files.push_back(&node);
        return;
    }
    for (std::size_t i = 0; i < node.countOfChildren(); ++i)
        collectFiles(*node.childAt(i), files, inside);
}

} // namespace

// editor_ is declared after document_ and delegate_, so both exist when it is built and are still
// alive when it is destroyed.
EditSession::EditSession(bool replaceDuplicates)
    : delegate_(replaceDuplicates)
    , editor_(std::make_unique<document::edit::ArchiveEditor>(*document_, delegate_))
{
}

bool EditSession::open(const fs::path &archive, std::string &message)
{
    archive_ = archive;
    if (const std::string problem = unreadableFileProblem(archive); !problem.empty()) {
        message = archive.string() + ": " + problem;
        return false;
    }
    Error error;
    if (!openQuietly(*document_, archive, error)) {
        message = archive.string() + ": " + describeError(error);
        return false;
    }
    return true;
}

bool EditSession::create(const fs::path &archive, std::string &message)
{
    archive_ = archive;
    if (!document_->hasMirror()) {
        message = archive.string() + ": no work folder could be made for it";
        return false;
    }
    // saveDocument is given no path, so the destination has to be set on the document here.
    document_->setOriginalURL(archive);
    return true;
}

core::NUTreeObject *EditSession::find(const std::string &path) const
{
    // Mirror paths first; then paths as `tree` shows them ("/" for the mirror's "%2F").
    const auto lookupAs = [this](const std::string &wanted, bool shown) -> core::NUTreeObject * {
        std::vector<core::NUTreeObject *> pending;
        for (const auto &root : document_->arrayOfRootObjects())
            pending.push_back(root.get());
        // The list is used as a stack, so of two siblings with the same name the later one is
        // found.
        while (!pending.empty()) {
            core::NUTreeObject *node = pending.back();
            pending.pop_back();
            const std::string name = withoutTrailingSlashes(
                shown ? document::displayedPath(node->pathName()) : node->pathName());
            if (name == wanted)
                return node;
            // Only branches that lead to the wanted path are opened. The added "/" keeps a folder
            // "DOC" from being searched for "DOCS/ONE", while "DOCS" is opened and its child then
            // matches.
            if (node->hasChildrenList() && wanted.starts_with(name + "/")) {
                for (std::size_t i = 0; i < node->countOfChildren(); ++i)
                    pending.push_back(node->childAt(i));
            }
        }
        return nullptr;
    };
    const auto lookup = [&lookupAs](const std::string &wanted) {
        core::NUTreeObject *node = lookupAs(wanted, false);
        return node ? node : lookupAs(wanted, true);
    };
    const std::string wanted = withoutTrailingSlashes(path);
    if (wanted.empty())
        return nullptr;
    if (auto *node = lookup(wanted))
        return node;
    // Reached only when the path as typed names nothing, so an entry with a real ":" in its name
    // wins. "DOCS:ONE" is retried as "DOCS/ONE"; "DOCS/A:B" is not, as it already has a "/".
    if (wanted.find(':') != std::string::npos && wanted.find('/') == std::string::npos) {
        std::string slashed = wanted;
        for (char &c : slashed) {
            if (c == ':')
                c = '/';
        }
        return lookup(slashed);
    }
    return nullptr;
}

std::vector<core::NUTreeObject *> EditSession::filesUnder(core::NUTreeObject &node)
{
    std::vector<core::NUTreeObject *> files;
    // The starting node sets the flag: an image itself gives one file, a folder within it gives
    // the files below.
    collectFiles(node, files, isInsideImage(node));
    return files;
}

std::vector<core::NUTreeObject *> EditSession::allFiles() const
{
    std::vector<core::NUTreeObject *> files;
    for (const auto &root : document_->arrayOfRootObjects())
        collectFiles(*root, files, false);
    return files;
}

fs::path EditSession::mirrorPath(const core::NUTreeObject &node) const
{
    return editor_->mirrorPathOf(node);
}

std::size_t EditSession::applyAttributes(
    const std::vector<core::NUTreeObject *> &files, const document::edit::AttributeChange &change)
{
    // Filled before the editor writes, because a code the change leaves alone must come from the
    // record as it was.
    std::vector<std::optional<core::ProdosTypes>> wanted;
    for (const core::NUTreeObject *node : files) {
        const auto record = readMirrorRecord(mirrorPath(*node), entryName(*node));
        // The empty slot keeps wanted[i] in step with files[i], which the second loop relies on.
        if (!record || (!change.fileType && !change.auxType)) {
            wanted.emplace_back();
            continue;
        }
        // Setting only aux type $2000 on a file of type $FF gives { $FF, $2000 }.
        wanted.push_back(core::ProdosTypes {
            change.fileType.value_or(record->fileType), change.auxType.value_or(record->auxType) });
    }
    const std::size_t written = editor_->applyAttributes(files, change);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!wanted[i])
            continue;
        const fs::path file = mirrorPath(*files[i]);
        // Read after the editor's write, so these are the codes the file now has; a file whose
        // attributes cannot be read is passed over.
        if (const auto host = platform::fileAttributes(file)) {
            // The editor writes the codes as ProDOS (file system 1) types.
            core::keepProdosTypesIfLost(
                file, { host->hfsTypeCode, host->hfsCreatorCode }, *wanted[i], 1);
        }
    }
    return written;
}

bool EditSession::save(int compression, std::string &message)
{
    QuietLog quiet;
    Error error;
    const bool saved = document_->saveDocument(compression, &error);
    quiet.restore();
    if (!saved)
        message = archive_.string() + ": " + describeError(error);
    return saved;
}

std::string entryName(const core::NUTreeObject &node)
{
    return withoutTrailingSlashes(node.pathName());
}

// The first bad path refuses the whole list, so the caller must resolve its paths here before
// changing anything. A path given twice gives its node twice, and no paths give an empty list, not
// nullopt.
std::optional<std::vector<core::NUTreeObject *>> EditSession::editableEntries(
    const std::vector<std::string> &paths, const std::string &done, std::string &problem) const
{
    std::vector<core::NUTreeObject *> nodes;
    for (const std::string &path : paths) {
        core::NUTreeObject *node = find(path);
        if (!node) {
            problem = "no such entry: " + path + " (nothing was " + done + ")";
            return std::nullopt;
        }
        if (isInsideImage(*node)) {
            problem = insideImageProblem(*node) + " (nothing was " + done + ")";
            return std::nullopt;
        }
        nodes.push_back(node);
    }
    return nodes;
}

bool isFolder(const core::NUTreeObject &node)
{
    // hasChildrenList alone would also accept a disk image and the folders within it.
    return node.hasChildrenList() && !node.isDiskImage() && !node.isInsideDiskImage();
}

bool isInsideImage(const core::NUTreeObject &node)
{
    return node.isInsideDiskImage();
}

std::string insideImageProblem(const core::NUTreeObject &node)
{
    return entryName(node) + " is inside a disk image, and files inside disk images are read-only";
}

} // namespace quillane::tool
