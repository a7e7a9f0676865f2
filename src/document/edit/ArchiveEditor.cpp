// SPDX-License-Identifier: Apache-2.0
#include "document/edit/ArchiveEditor.h"

#include "core/convert/TypesConvert.h"
#include "core/names/StoredName.h"
#include "core/tree/NUTree.h"
#include "core/tree/NUTreeObject.h"
#include "core/tree/NUTreeRecord.h"
#include "document/DiskImageEntries.h"
#include "document/PackrillDocument.h"
#include "document/WorkArea.h"
#include "document/edit/ArrivingTypes.h"
#include "document/edit/AttributeBlock.h"
#include "document/edit/EditDelegate.h"
#include "document/edit/EditLog.h"
#include "document/edit/ItemCopy.h"
#include "document/edit/TreeEntries.h"
#include "platform/FileAttributes.h"
#include "platform/FileOperations.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace quillane::document::edit {

namespace {

core::NUTreeObject *asEntry(core::BaseTreeObject *node)
{
    return static_cast<core::NUTreeObject *>(node);
}

} // namespace

ArchiveEditor::ArchiveEditor(PackrillDocument &document, EditDelegate &delegate)
    : document_(document)
    , delegate_(delegate)
    , history_(fs::path(document.archiveInSituPath()))
{
}

std::string ArchiveEditor::mirrorRoot() const
{
    return document_.archiveInSituPath();
}

// ----- the tree

std::size_t ArchiveEditor::childCount(const core::BaseTreeObject *parent) const
{
    if (!parent)
        return document_.arrayOfRootObjects().size();
    return parent->countOfChildren();
}

core::NUTreeObject *ArchiveEditor::childAt(
    const core::BaseTreeObject *parent, std::size_t index) const
{
    if (!parent) {
        auto &roots = document_.arrayOfRootObjects();
        return index < roots.size() ? roots[index].get() : nullptr;
    }
    return asEntry(parent->objectInChildrenAtIndex(index));
}

std::vector<core::NUTreeObject *> ArchiveEditor::topLevel() const
{
    std::vector<core::NUTreeObject *> nodes;
    for (auto &root : document_.arrayOfRootObjects())
        nodes.push_back(root.get());
    return nodes;
}

core::NUTreeObject *ArchiveEditor::nodeAt(const IndexPath &path) const
{
    core::NUTreeObject *node = nullptr;
    for (std::size_t index : path) {
        node = childAt(node, index);
        if (!node)
            return nullptr;
    }
    return node;
}

std::optional<IndexPath> ArchiveEditor::indexPathOf(const core::BaseTreeObject *node) const
{
    IndexPath path;
    for (const core::BaseTreeObject *walk = node; walk; walk = walk->parentObject()) {
        const core::BaseTreeObject *parent = walk->parentObject();
        const std::size_t count = childCount(parent);
        std::size_t index = 0;
        while (index < count && childAt(parent, index) != walk)
            ++index;
        if (index == count)
            return std::nullopt;
        path.insert(path.begin(), index);
    }
    return path;
}

std::vector<ArchiveEditor::Child> ArchiveEditor::childrenOf(
    const core::BaseTreeObject *parent) const
{
    std::vector<Child> children;
    const std::size_t count = childCount(parent);
    for (std::size_t i = 0; i < count; ++i) {
        auto *child = childAt(parent, i);
        children.push_back({ child->fileName(), child });
    }
    return children;
}

std::unique_ptr<core::BaseTreeObject> ArchiveEditor::detach(core::BaseTreeObject *node)
{
    core::BaseTreeObject *parent = node->parentObject();
    const std::size_t count = childCount(parent);
    for (std::size_t i = 0; i < count; ++i) {
        if (childAt(parent, i) != node)
            continue;
        if (parent)
            return parent->removeObjectFromChildrenAtIndex(i);
        auto &roots = document_.arrayOfRootObjects();
        std::unique_ptr<core::BaseTreeObject> taken = std::move(roots[i]);
        roots.erase(roots.begin() + static_cast<std::ptrdiff_t>(i));
        taken->setParentObject(nullptr);
        return taken;
    }
    return nullptr;
}

void ArchiveEditor::append(core::BaseTreeObject *parent, std::unique_ptr<core::BaseTreeObject> node)
{
    if (parent) {
        parent->insertObjectInChildrenAtIndex(std::move(node), parent->countOfChildren());
        return;
    }
    node->setParentObject(nullptr);
    document_.arrayOfRootObjects().emplace_back(asEntry(node.release()));
}

fs::path ArchiveEditor::mirrorPathOf(const core::NUTreeObject &node) const
{
    if (node.isInsideDiskImage())
        return document_.fileForPathName(node.pathName());
    std::string relative = node.pathName();
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    return fs::path(mirrorRoot() + relative);
}

namespace {

void sortChildren(core::BaseTreeObject &node);

// The tree's own order (NUTreeObject::compare), which adding a child relies on; the window
// shows each folder sorted by name whatever this order is.
bool inTreeOrder(
    const std::unique_ptr<core::BaseTreeObject> &a, const std::unique_ptr<core::BaseTreeObject> &b)
{
    return static_cast<const core::NUTreeObject &>(*a).compare(
               static_cast<const core::NUTreeObject &>(*b))
        < 0;
}

} // namespace

void ArchiveEditor::fixLinksAndPaths()
{
    core::NUTree::fixLinksAndPaths(document_.arrayOfRootObjects());
}

void ArchiveEditor::sortTree()
{
    auto &roots = document_.arrayOfRootObjects();
    std::stable_sort(roots.begin(), roots.end(),
        [](const auto &a, const auto &b) { return a->compare(*b) < 0; });
    for (auto &root : roots)
        sortChildren(*root);
}

namespace {

void sortChildren(core::BaseTreeObject &node)
{
    if (!node.hasChildrenList())
        return;
    // Re-order by taking the children out and putting them back sorted; the tree hands out
    // its children only one by one.
    std::vector<std::unique_ptr<core::BaseTreeObject>> taken;
    while (node.countOfChildren() > 0) // from the end: each removal from the front moves all
        taken.push_back(node.removeObjectFromChildrenAtIndex(node.countOfChildren() - 1));
    std::reverse(taken.begin(), taken.end());
    std::stable_sort(taken.begin(), taken.end(), inTreeOrder);
    for (auto &child : taken) {
        sortChildren(*child);
        node.insertObjectInChildrenAtIndex(std::move(child), node.countOfChildren());
    }
}

} // namespace

void ArchiveEditor::finishEdit()
{
    fixLinksAndPaths();
    document_.setIsDirty(true);
    delegate_.setDirty(true);
}

// ----- undo and redo

namespace {

// "Remove 1 Item", "Remove 3 Items".
std::string itemsName(const std::string &verb, std::size_t count)
{
    return verb + " " + std::to_string(count) + (count == 1 ? " Item" : " Items");
}

} // namespace

void ArchiveEditor::push(std::unique_ptr<MirrorStep> step)
{
    if (!step) {
        delegate_.entriesDidChange(std::nullopt); // an edit without Undo: no list of entries
        return;
    }
    if (step->empty())
        return;
    delegate_.entriesDidChange(step->changedEntries());
    history_.push(std::move(step));
    delegate_.historyDidChange();
}

void ArchiveEditor::keepEntry(
    MirrorStep &step, const fs::path &path, const core::NUTreeObject *node)
{
    if (step.keep(path))
        step.keepNode(path, node ? node->clone() : nullptr);
}

std::vector<std::unique_ptr<core::NUTreeObject>> ArchiveEditor::detachAll(
    const std::vector<core::NUTreeObject *> &nodes)
{
    std::unordered_map<const core::BaseTreeObject *, std::size_t> wanted;
    std::vector<core::BaseTreeObject *> parents;
    std::unordered_set<core::BaseTreeObject *> seen;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        wanted.emplace(nodes[i], i);
        if (seen.insert(nodes[i]->parentObject()).second)
            parents.push_back(nodes[i]->parentObject());
    }
    std::vector<std::unique_ptr<core::NUTreeObject>> taken(nodes.size());
    const auto take = [&](std::unique_ptr<core::BaseTreeObject> &node) {
        const auto found = wanted.find(node.get());
        if (found == wanted.end())
            return false;
        node->setParentObject(nullptr);
        taken[found->second].reset(asEntry(node.release()));
        return true;
    };
    for (core::BaseTreeObject *parent : parents) {
        if (!parent) {
            auto &roots = document_.arrayOfRootObjects();
            core::TreeRoots kept;
            kept.reserve(roots.size());
            for (auto &root : roots) {
                std::unique_ptr<core::BaseTreeObject> node(std::move(root));
                if (!take(node))
                    kept.emplace_back(asEntry(node.release()));
            }
            roots = std::move(kept);
            continue;
        }
        // Taken from the end, each removal is free; the others go back in their order.
        std::vector<std::unique_ptr<core::BaseTreeObject>> children;
        children.reserve(parent->countOfChildren());
        while (parent->countOfChildren() > 0)
            children.push_back(
                parent->removeObjectFromChildrenAtIndex(parent->countOfChildren() - 1));
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (!take(*child))
                parent->insertObjectInChildrenAtIndex(std::move(*child), parent->countOfChildren());
        }
    }
    return taken;
}

namespace {

// A disk image's node comes back into the tree closed: DiskImageEntries forgot the image when
// its node left, and opens it again from its file (listed in images).
void closeImages(core::NUTreeObject &node, std::vector<core::NUTreeObject *> &images)
{
    if (node.isDiskImage()) {
        while (node.countOfChildren() > 0)
            node.removeObjectFromChildrenAtIndex(node.countOfChildren() - 1);
        node.setChildrenList(false);
        node.setIsLeaf(true);
        node.setDiskImageRole(core::DiskImageRole::None);
        images.push_back(&node);
        return;
    }
    for (std::size_t i = 0; i < node.countOfChildren(); ++i)
        closeImages(*node.childAt(i), images);
}

} // namespace

bool ArchiveEditor::swapNodes(const std::vector<std::string> &entries, std::vector<HeldNode> &held)
{
    if (held.size() != entries.size())
        return false;
    // Every place is found before anything changes: no two entries lie inside each other, so
    // taking one out leaves the folders on the way to the others.
    EntryFinder finder(document_);
    std::vector<EntryPlace> places;
    places.reserve(entries.size());
    for (const auto &entry : entries) {
        const auto place = finder.find(entry);
        if (!place)
            return false;
        places.push_back(*place);
    }
    std::vector<core::NUTreeObject *> present;
    for (const auto &place : places) {
        if (place.node) {
            document_.diskImages().forget(place.node->pathName());
            present.push_back(place.node);
        }
    }
    auto taken = detachAll(present);
    std::vector<core::NUTreeObject *> toOpen; // images to open again, nodes read again
    auto next = taken.begin();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        core::NUTreeObject *folder = places[i].folder;
        if (held[i].known) {
            if (held[i].node) {
                closeImages(*held[i].node, toOpen);
                append(folder, std::move(held[i].node));
            }
        } else {
            const std::string folderText = mirrorRoot() + (folder ? folder->pathName() : "");
            const auto paths = document_.absolutePathnamesAt(fs::path(mirrorRoot()) / entries[i]);
            if (auto built
                = paths.empty() ? std::nullopt : core::NUTree::build(paths, folderText)) {
                for (auto &node : *built) {
                    toOpen.push_back(node.get());
                    append(folder, std::move(node));
                }
            }
        }
        held[i].known = true;
        held[i].node = places[i].node ? std::move(*next++) : nullptr;
    }
    fixLinksAndPaths();
    document_.diskImages().attachNew(toOpen, mirrorRoot());
    return true;
}

namespace {

void clearHeld(std::vector<HeldNode> &held)
{
    for (auto &one : held)
        one = {};
}

} // namespace

void ArchiveEditor::afterHistoryChange(EditStep &step, bool done)
{
    delegate_.treeWillChange();
    const auto entries = step.changedEntries();
    std::vector<HeldNode> unknown(entries ? entries->size() : 0);
    std::vector<HeldNode> *held = step.heldNodes() ? step.heldNodes() : &unknown;
    // After a swap that failed part way the step's nodes may not be what its files are.
    if (!done)
        clearHeld(*held);
    // Only what the step changed is touched (a walk of the whole mirror reads every file's
    // attributes: seconds at 100,000 files); a step that cannot say rebuilds the tree.
    const bool whole = !entries || !swapNodes(*entries, *held);
    if (whole) {
        document_.rebuildTree();
        fixLinksAndPaths();
        clearHeld(*held);
    }
    document_.setIsDirty(true);
    delegate_.setDirty(true);
    delegate_.treeDidChange();
    delegate_.entriesDidChange(whole ? std::nullopt : entries);
    delegate_.historyDidChange();
}

bool ArchiveEditor::undo()
{
    EditStep *step = history_.undoStep();
    if (!step)
        return false;
    const bool done = history_.undo();
    afterHistoryChange(*step, done);
    return done;
}

bool ArchiveEditor::redo()
{
    EditStep *step = history_.redoStep();
    if (!step)
        return false;
    const bool done = history_.redo();
    afterHistoryChange(*step, done);
    return done;
}

// ----- drops

namespace {

bool isHiddenName(const std::string &name)
{
    return !name.empty() && name.front() == '.';
}

// The last component of a dropped path, also when the path ends in "/".
std::string droppedName(const fs::path &path)
{
    fs::path clean = path.lexically_normal();
    if (clean.has_filename())
        return clean.filename().string();
    return clean.parent_path().filename().string();
}

fs::path withoutTrailingSlash(const fs::path &path)
{
    fs::path clean = path.lexically_normal();
    if (!clean.has_filename() && clean.has_parent_path())
        clean = clean.parent_path();
    return clean;
}

// The name a file or folder arriving from the host is stored under; a change is logged.
std::string storedEntryName(const std::string &name)
{
    const core::StoredName stored = core::storedNameForComponent(name);
    if (stored.changed)
        logLine("\u201C" + name + "\u201D is stored as \u201C" + stored.name
            + "\u201D: NuFX archives hold only Mac OS Roman names");
    return stored.name;
}

// The same, component by component, for a path inside a dropped folder; only the last
// component's change is logged, as its folders were logged when the walk met them.
fs::path storedRelativePath(const fs::path &relative)
{
    fs::path out;
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        if (std::next(part) == relative.end())
            out /= storedEntryName(part->string());
        else
            out /= core::storedNameForComponent(part->string()).name;
    }
    return out;
}

// True when one path is the other or lies inside it: copying a folder into its own inside
// would walk its own copies forever, and replacing a folder by one of its own files loses it.
bool overlaps(const fs::path &a, const fs::path &b)
{
    std::error_code ec;
    const fs::path ca = fs::weakly_canonical(a, ec);
    const fs::path cb = fs::weakly_canonical(b, ec);
    auto inside = [](const fs::path &inner, const fs::path &outer) {
        auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
        return o == outer.end();
    };
    return inside(ca, cb) || inside(cb, ca);
}

// A dropped file or folder and the name it gets in the archive.
struct DroppedSource {
    fs::path path;
    std::string name;
    fs::path resourceFork; // a NuLib2 resource-fork file dropped with it; empty for none
};

// Copies a dropped folder's contents into `destination`, an existing folder, with stored names.
// Hidden entries are never entries: not the companions (their forks travel with their files),
// not dot-files, and nothing inside a hidden folder.
void copyDroppedFolder(
    const fs::path &source, const fs::path &destination, std::vector<fs::path> &newFiles)
{
    std::error_code ec;
    fs::recursive_directory_iterator walk(
        source, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && walk != end; walk.increment(ec)) {
        const std::string name = walk->path().filename().string();
        if (isHiddenName(name)) {
            if (walk->is_directory(ec))
                walk.disable_recursion_pending();
            continue;
        }
        fs::path relative = walk->path().lexically_relative(source);
        if (walk->is_directory(ec)) {
            const fs::path inside = destination / storedRelativePath(relative);
            fs::create_directories(inside, ec);
            ec.clear();
            continue;
        }
        const auto dataFile = dataFileOfForkFile(walk->path());
        if (dataFile && joinsAsResourceFork(walk->path(), *dataFile))
            continue; // it arrives as its data file's resource fork
        relative.replace_filename(arrivingName(walk->path(), name));
        const fs::path inside = destination / storedRelativePath(relative);
        if (copyItemAtPath(walk->path(), inside, true)) {
            if (const auto types = typesForArrivingFile(walk->path()))
                applyArrivingTypes(walk->path(), inside, *types);
            const auto forkFile = forkFileOfDataFile(walk->path());
            if (forkFile && joinsAsResourceFork(*forkFile, walk->path()))
                joinResourceFork(*forkFile, inside);
            newFiles.push_back(inside);
        }
    }
}

// Copies every source into the target folder; the files made are added to newFiles. False when
// a dropped folder could not be made (the later sources are then not copied).
bool copyDroppedSources(const std::vector<DroppedSource> &sources, const fs::path &targetFolder,
    std::vector<fs::path> &newFiles)
{
    std::error_code ec;
    for (const auto &source : sources) {
        const fs::path destination = targetFolder / source.name;
        if (isHiddenName(source.name))
            continue; // never an entry, and a hidden folder's files would be saved unseen
        if (!fs::is_directory(source.path, ec)) {
            if (copyItemAtPath(source.path, destination, true)) {
                if (const auto types = typesForArrivingFile(source.path))
                    applyArrivingTypes(source.path, destination, *types);
                if (!source.resourceFork.empty())
                    joinResourceFork(source.resourceFork, destination);
                newFiles.push_back(destination);
            }
            continue;
        }
        fs::create_directories(destination, ec);
        if (!fs::is_directory(destination, ec))
            return false;
        copyDroppedFolder(source.path, destination, newFiles);
    }
    return true;
}

// Two dropped files of one name land on one path: the later copy is the one there.
std::vector<fs::path> withoutRepeats(const std::vector<fs::path> &files)
{
    std::vector<fs::path> unique;
    std::unordered_set<std::string> seen; // a drop of a large folder holds 100,000 files
    for (const auto &file : files) {
        if (seen.insert(file.string()).second)
            unique.push_back(file);
    }
    return unique;
}

// The dropped paths that arrive, with the names they arrive under: stale paths, a folder
// dropped into itself and resource-fork files that join their data file are left out.
std::vector<DroppedSource> droppedSources(
    const std::vector<fs::path> &paths, const fs::path &targetFolder)
{
    std::set<fs::path> dropped;
    for (const auto &path : paths)
        dropped.insert(withoutTrailingSlash(path));
    std::vector<DroppedSource> sources;
    for (const auto &path : paths) {
        DroppedSource source { withoutTrailingSlash(path), droppedName(path), {} };
        std::error_code missing;
        if (!isSafeEntryName(source.name) || !fs::exists(fs::symlink_status(source.path, missing)))
            continue; // a stale name replaces nothing
        if (const auto dataFile = dataFileOfForkFile(source.path);
            dataFile && dropped.count(*dataFile) && joinsAsResourceFork(source.path, *dataFile))
            continue; // it arrives as its data file's resource fork
        if (const auto forkFile = forkFileOfDataFile(source.path);
            forkFile && dropped.count(*forkFile) && joinsAsResourceFork(*forkFile, source.path))
            source.resourceFork = *forkFile;
        if (!isHiddenName(source.name))
            source.name = storedEntryName(arrivingName(source.path, source.name));
        if (overlaps(source.path, targetFolder / source.name)) {
            logLine("Error: " + source.path.string() + " cannot be dropped into itself");
            continue;
        }
        sources.push_back(std::move(source));
    }
    return sources;
}

// "NAME~2", "NAME~3", …: the first that no entry of the folder and no other arriving item has.
std::string keptBothName(const std::string &name, const std::set<std::string> &taken)
{
    for (unsigned number = 2;; ++number) {
        std::string candidate = name + "~" + std::to_string(number);
        if (!taken.count(candidate))
            return candidate;
    }
}

// Asks about every source whose name an entry of the folder has, in drop order (an answer
// for all answers the later ones). Skipped sources leave the list, kept-both ones get their
// new name; those left with a taken name replace its entry. False when cancelled.
bool settleClashes(std::vector<DroppedSource> &sources, const std::set<std::string> &existing,
    EditDelegate &delegate)
{
    std::set<std::string> taken = existing;
    for (const auto &source : sources)
        taken.insert(source.name);
    std::size_t clashes = 0;
    for (const auto &source : sources)
        clashes += existing.count(source.name);
    std::optional<DuplicateAnswer> forAll;
    std::vector<DroppedSource> settled;
    for (auto &source : sources) {
        if (!existing.count(source.name)) {
            settled.push_back(std::move(source));
            continue;
        }
        --clashes;
        DuplicateAnswer answer = forAll.value_or(DuplicateAnswer::Cancel);
        if (!forAll) {
            std::error_code ec;
            const DuplicateDecision decision = delegate.decideDuplicate({ source.name,
                keptBothName(source.name, taken), fs::is_directory(source.path, ec), clashes });
            answer = decision.answer;
            if (decision.applyToAll)
                forAll = answer;
        }
        switch (answer) {
        case DuplicateAnswer::Cancel:
            return false;
        case DuplicateAnswer::Skip:
            continue;
        case DuplicateAnswer::KeepBoth:
            source.name = keptBothName(source.name, taken);
            taken.insert(source.name);
            break;
        case DuplicateAnswer::Replace:
            break;
        }
        settled.push_back(std::move(source));
    }
    sources = std::move(settled);
    return true;
}

} // namespace

bool ArchiveEditor::handleDropsFromFinder(
    const std::vector<fs::path> &paths, core::NUTreeObject *targetNode)
{
    auto step = history_.begin(itemsName("Add", paths.size()));
    const bool done = dropFiles(paths, targetNode, step.get());
    push(std::move(step));
    return done;
}

bool ArchiveEditor::dropFiles(
    const std::vector<fs::path> &paths, core::NUTreeObject *targetNode, MirrorStep *step)
{
    if (paths.empty() || (targetNode && !targetNode->hasChildrenList()))
        return false;
    const auto existing = childrenOf(targetNode);
    const std::string relative = targetNode ? targetNode->pathName() : std::string();
    const std::string targetFolderText = mirrorRoot() + relative; // ends in "/"
    const fs::path targetFolder = fs::path(targetFolderText);

    std::vector<DroppedSource> sources = droppedSources(paths, targetFolder);
    std::vector<core::NUTreeObject *> duplicates;
    std::set<std::string> existingNames;
    for (const auto &child : existing)
        existingNames.insert(child.fileName);
    if (!settleClashes(sources, existingNames, delegate_))
        return false;
    if (sources.empty())
        return true; // every arriving item was skipped: nothing changes
    for (const auto &source : sources) {
        for (const auto &child : existing) {
            if (child.fileName == source.name
                && std::find(duplicates.begin(), duplicates.end(), child.node) == duplicates.end())
                duplicates.push_back(child.node);
        }
    }
    if (step) {
        std::unordered_map<std::string, core::NUTreeObject *> byName;
        for (const auto &child : existing)
            byName.try_emplace(child.fileName, child.node);
        for (const auto &source : sources) {
            if (isHiddenName(source.name))
                continue;
            const auto there = byName.find(source.name);
            keepEntry(
                *step, targetFolder / source.name, there == byName.end() ? nullptr : there->second);
        }
    }

    // What the user replaces is set aside first: merging a dropped folder into the old one
    // would leave the old folder's other files in the mirror, saved with the archive but shown
    // nowhere. It is deleted once its replacement is there, and put back when the copy failed.
    struct SetAside {
        core::NUTreeObject *node;
        fs::path original;
        fs::path parked;
    };
    std::vector<SetAside> replaced;
    for (auto *duplicate : duplicates) {
        SetAside aside { duplicate, mirrorPathOf(*duplicate),
            targetFolder / (".quillane-replaced-" + WorkArea::globallyUniqueString()) };
        if (!platform::moveItem(aside.original, aside.parked))
            platform::removeItem(aside.original);
        replaced.push_back(std::move(aside));
    }

    std::vector<fs::path> newFiles;
    const bool complete = copyDroppedSources(sources, targetFolder, newFiles);

    delegate_.treeWillChange();
    for (auto &aside : replaced) {
        std::error_code statError;
        if (fs::exists(fs::symlink_status(aside.original, statError))) {
            platform::removeItem(aside.parked);
            detach(aside.node);
        } else if (fs::exists(fs::symlink_status(aside.parked, statError))) {
            platform::moveItem(aside.parked, aside.original); // its entry stays as it was
        } else {
            detach(aside.node);
        }
    }
    std::vector<core::NUTreeObject *> arrived;
    if (auto built = core::NUTree::build(withoutRepeats(newFiles), targetFolderText)) {
        for (auto &node : *built) {
            arrived.push_back(node.get());
            append(targetNode, std::move(node));
        }
    }
    finishEdit();
    // Disk images among them open as a read of the mirror would open them.
    document_.diskImages().attachNew(arrived, mirrorRoot());
    delegate_.treeDidChange();
    return complete;
}

namespace {

// The dragged entries that move themselves: one dragged with its own folder moves with the
// folder. Nothing when one would move into itself, so that none moves.
std::optional<std::vector<core::NUTreeObject *>> entriesThatMove(
    const std::vector<core::NUTreeObject *> &draggedNodes, const core::NUTreeObject *targetNode)
{
    std::vector<core::NUTreeObject *> moving;
    for (auto *node : draggedNodes) {
        if (targetNode && treeNodeIsDescendantOfNode(targetNode, node))
            return std::nullopt;
        bool insideAnother = false;
        for (auto *other : draggedNodes) {
            if (other != node && treeNodeIsDescendantOfNode(node, other))
                insideAnother = true;
        }
        if (!insideAnother && std::find(moving.begin(), moving.end(), node) == moving.end())
            moving.push_back(node);
    }
    return moving;
}

// Moves a mirror file or folder onto `destination` in `folder`, replacing what is there. The
// entry may lie inside what it replaces (a file A/x dropped next to folder A as x): it is
// parked beside the target first, so deleting cannot take it along.
void moveReplacing(const fs::path &source, const fs::path &destination, const fs::path &folder)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(destination, ec))) {
        platform::moveItem(source, destination);
        return;
    }
    const fs::path parked = folder / (".quillane-move-" + WorkArea::globallyUniqueString());
    platform::moveItem(source, parked);
    platform::removeItem(destination);
    platform::moveItem(parked, destination);
}

} // namespace

bool ArchiveEditor::handleInternalDrops(
    const std::vector<core::NUTreeObject *> &draggedNodes, core::NUTreeObject *targetNode)
{
    if (targetNode && !targetNode->hasChildrenList())
        return false;
    const auto movingNodes = entriesThatMove(draggedNodes, targetNode);
    if (!movingNodes)
        return false;
    const std::vector<core::NUTreeObject *> &moving = *movingNodes;

    const auto existing = childrenOf(targetNode);
    std::vector<core::NUTreeObject *> duplicates;
    std::set<std::string> names;
    bool duplicateQuestion = false;
    for (auto *node : moving) {
        for (const auto &child : existing) {
            if (child.fileName == node->fileName() && child.node != node) {
                duplicates.push_back(child.node);
                duplicateQuestion = true;
            }
        }
        if (!names.insert(node->fileName()).second)
            duplicateQuestion = true; // two dragged entries of one name: the later one wins
    }
    if (duplicateQuestion && !delegate_.replaceDuplicates())
        return false;

    const fs::path targetFolder
        = fs::path(mirrorRoot() + (targetNode ? targetNode->pathName() : ""));
    auto step = history_.begin(moving.size() == 1 ? "Move" : itemsName("Move", moving.size()));
    if (step) {
        std::unordered_map<std::string, core::NUTreeObject *> byName;
        for (const auto &child : existing)
            byName.try_emplace(child.fileName, child.node);
        for (auto *node : moving) {
            keepEntry(*step, mirrorPathOf(*node), node);
            const auto there = byName.find(node->fileName());
            keepEntry(*step, targetFolder / node->fileName(),
                there == byName.end() ? nullptr : there->second);
        }
    }
    std::vector<core::NUTreeObject *> moved;
    for (auto *node : moving) {
        moveReplacing(mirrorPathOf(*node), targetFolder / node->fileName(), targetFolder);
        // A later entry of the same name replaced this one on disk.
        for (auto it = moved.begin(); it != moved.end();) {
            if ((*it)->fileName() == node->fileName()) {
                duplicates.push_back(*it);
                it = moved.erase(it);
            } else {
                ++it;
            }
        }
        moved.push_back(node);
    }

    delegate_.treeWillChange();
    // Opened disk images are known by their paths: those that move open again at their new
    // place, from their files.
    for (auto *node : moving)
        document_.diskImages().forget(node->pathName());
    for (auto *duplicate : duplicates)
        document_.diskImages().forget(duplicate->pathName());
    std::vector<core::NUTreeObject *> images;
    for (auto *node : moved)
        closeImages(*node, images);
    std::vector<std::unique_ptr<core::BaseTreeObject>> taken;
    for (auto *node : moving) {
        if (auto owned = detach(node))
            taken.push_back(std::move(owned));
    }
    for (auto *duplicate : duplicates) {
        if (std::find(moving.begin(), moving.end(), duplicate) == moving.end())
            detach(duplicate);
    }
    for (auto &owned : taken) {
        if (std::find(moved.begin(), moved.end(), owned.get()) != moved.end())
            append(targetNode, std::move(owned));
    }
    finishEdit();
    document_.diskImages().attachNew(images, mirrorRoot());
    sortTree();
    delegate_.treeDidChange();
    push(std::move(step));
    return true;
}

bool ArchiveEditor::handleInterDocumentDrops(const PackrillDocument &source,
    const std::vector<std::string> &draggedPathNames, core::NUTreeObject *target)
{
    const std::string sourceRoot = source.archiveInSituPath();
    std::vector<fs::path> paths;
    for (const auto &pathName : draggedPathNames) {
        // The names come through the drag's data: only paths that stay inside the source
        // mirror are taken.
        const fs::path relative = fs::path(pathName).lexically_normal();
        bool safe = !relative.empty() && relative.is_relative();
        for (const auto &part : relative) {
            if (part == "..")
                safe = false;
        }
        if (safe)
            paths.push_back(withoutTrailingSlash(fs::path(sourceRoot) / relative));
    }
    if (!paths.empty()) {
        auto step = history_.begin(itemsName("Copy", paths.size()));
        dropFiles(paths, target, step.get());
        push(std::move(step));
    }
    return true;
}

bool ArchiveEditor::handlePromisedFiles(
    const fs::path &promiseFolder, std::vector<std::string> names, core::NUTreeObject *target)
{
    std::error_code ec;
    if (names.empty()) {
        for (fs::directory_iterator it(promiseFolder, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        if (ec)
            return false;
    }
    std::vector<fs::path> paths;
    for (const auto &name : names) {
        if (isSafeEntryName(name))
            paths.push_back(promiseFolder / name);
    }
    if (paths.empty() || !handleDropsFromFinder(paths, target))
        return false;
    fs::remove_all(promiseFolder, ec);
    if (ec)
        logLine("Error: " + ec.message() + " while deleting " + promiseFolder.string());
    return true;
}

// ----- the context commands

void ArchiveEditor::removeItems(const std::vector<core::NUTreeObject *> &nodes)
{
    std::vector<core::NUTreeObject *> removing;
    for (auto *node : nodes) {
        bool insideAnother = false;
        for (auto *other : nodes) {
            if (other != node && treeNodeIsDescendantOfNode(node, other))
                insideAnother = true;
        }
        if (!insideAnother && std::find(removing.begin(), removing.end(), node) == removing.end())
            removing.push_back(node);
    }
    // Removed entries go into the history's holding folder, never deleted, so Undo can put
    // them back exactly.
    auto step = history_.begin(itemsName("Remove", removing.size()));
    std::vector<fs::path> files;
    files.reserve(removing.size());
    for (auto *node : removing) {
        files.push_back(mirrorPathOf(*node));
        if (!step || !step->keep(files.back(), true))
            platform::removeItem(files.back());
    }
    delegate_.treeWillChange();
    for (auto *node : removing)
        document_.diskImages().forget(node->pathName());
    // The removed nodes are what Undo puts back.
    auto taken = detachAll(removing);
    for (std::size_t i = 0; step && i < taken.size(); ++i) {
        if (taken[i])
            step->keepNode(files[i], std::move(taken[i]));
    }
    finishEdit();
    delegate_.treeDidChange();
    push(std::move(step));
}

ArchiveEditor::DiskImageResult ArchiveEditor::addDiskImage(
    const fs::path &image, core::NUTreeObject *target)
{
    DiskImageResult result;
    std::error_code ec;
    if (!fs::is_regular_file(image, ec))
        return result;
    const auto size = fs::file_size(image, ec);
    if (ec)
        return result;
    const auto geometry = diskImageGeometry(size);
    if (!geometry)
        return result;
    result.geometry = *geometry;

    // The image's block size goes onto the mirror copy, not onto the chosen file first: the
    // user's file keeps exactly its own attributes whatever happens, also on a read-only disk.
    auto step = history_.begin("Add Disk Image");
    const bool dropped = dropFiles({ image }, target, step.get());
    push(std::move(step)); // the copy is in the mirror whether or not the rest works
    if (!dropped)
        return result;
    const std::size_t count = childCount(target);
    core::NUTreeObject *entry = count ? childAt(target, count - 1) : nullptr;
    const std::string name = core::storedNameForComponent(
        arrivingName(withoutTrailingSlash(image), droppedName(image)))
                                 .name;
    if (!entry || entry->fileName() != name || (entry->hasChildrenList() && !entry->isDiskImage()))
        return result;

    markAsDiskImage(mirrorPathOf(*entry), *geometry);
    refreshEntry(*entry);
    char text[16];
    std::snprintf(text, sizeof text, "$%04lX", static_cast<unsigned long>(geometry->blockCount));
    entry->setAuxTypeText(text);
    if (!entry->isDiskImage()) {
        // Marked as a disk record it opens now whatever its name (its volume, if it has one).
        delegate_.treeWillChange();
        document_.diskImages().attachNew({ entry }, mirrorRoot());
        delegate_.treeDidChange();
    }
    delegate_.entryDidChange(entry);

    result.added = true;
    result.entry = entry;
    return result;
}

void ArchiveEditor::refreshEntry(core::NUTreeObject &node) const
{
    auto record = core::NUTreeRecord::initWithPath(mirrorPathOf(node), mirrorRoot());
    if (!record)
        return;
    core::NUTreeObject fresh(*record);
    node.setFileTypeText(fresh.fileTypeText());
    node.setAuxTypeText(fresh.auxTypeText());
    node.setAccess(fresh.access());
}

std::size_t ArchiveEditor::applyAttributes(
    const std::vector<core::NUTreeObject *> &nodes, const AttributeChange &change)
{
    std::size_t written = 0;
    auto step = history_.begin("Edit Attributes");
    for (auto *node : nodes) {
        if (node->hasChildrenList())
            continue;
        const fs::path file = mirrorPathOf(*node);
        if (step)
            keepEntry(*step, file, node);
        const auto before = readAttributeValues(file);
        if (!before)
            continue;
        if (applyAttributeValues(file, *before, changedValues(*before, change)))
            ++written;
        refreshEntry(*node);
        delegate_.entryDidChange(node);
    }
    // Sizes do not change, so no recount.
    document_.setIsDirty(true);
    delegate_.setDirty(false);
    if (written > 0)
        push(std::move(step));
    return written;
}

// ----- copies out

bool ArchiveEditor::copyItemAtNode(
    const core::NUTreeObject &node, const fs::path &destFolder, Error *error) const
{
    if (!isSafeEntryName(node.fileName()))
        return false;
    const fs::path source = mirrorPathOf(node);
    const fs::path destination = destFolder / node.fileName();
    // A disk image is copied as the one file it is; what it holds can be copied one by one.
    if (!node.hasChildrenList() || node.isDiskImage())
        return copyItemAtPath(source, destination, false, error);
    std::error_code ec;
    fs::create_directories(destination, ec);
    bool result = fs::is_directory(destination, ec);
    for (std::size_t i = 0; i < node.countOfChildren(); ++i) {
        result = copyItemAtNode(
            *static_cast<const core::NUTreeObject *>(node.objectInChildrenAtIndex(i)), destination,
            error);
    }
    return result;
}

std::vector<std::string> ArchiveEditor::extractNodes(
    const std::vector<core::NUTreeObject *> &nodes, const fs::path &destFolder) const
{
    std::vector<std::string> names;
    for (auto *node : nodes) {
        // A file selected together with its folder is written once, inside the folder.
        const bool insideAnother
            = std::any_of(nodes.begin(), nodes.end(), [&](const core::NUTreeObject *other) {
                  const std::string &folder = other->pathName(); // a folder's ends in "/"
                  return other != node && other->hasChildrenList() && !folder.empty()
                      && node->pathName().compare(0, folder.size(), folder) == 0;
              });
        if (insideAnother)
            continue;
        copyItemAtNode(*node, destFolder);
        names.push_back(node->fileName());
    }
    return names;
}

} // namespace quillane::document::edit
