// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/PRTreeObject.h"

#include "plugins/preview/PathText.h"
#include "reader/TextCompare.h"

#include <algorithm>
#include <unordered_map>

namespace quillane::plugin::preview {

namespace {

// Turns flat records with full paths into a tree of folders and files. There are two ways to fill
// it: addToRootObject files one node, making missing folders and keeping siblings sorted as it
// goes, while buildMultipleRoots appends a whole batch through a table of folder paths and sorts
// once at the end. Both take a node's place from its path without the last component. The fields
// can also be read and written by key, with unknown keys passed to the base class.
PRTreeRecord folderRecord(std::string pathName)
{
    PRTreeRecord record;
    record.pathName = std::move(pathName);
    record.fileName = lastPathComponent(record.pathName);
    record.fileTypeText = "DIR";
    return record;
}

} // namespace

PRTreeObject::PRTreeObject(const PRTreeRecord &record)
{
    // The closing slash alone marks a folder: "A/B/" is one, while "A/B" and an empty path are
    // leaves.
    const bool folder = !record.pathName.empty() && record.pathName.back() == '/';
    setIsLeaf(!folder);
    setChildrenList(folder);
    pathName_ = record.pathName;
    fileName_ = lastPathComponent(record.pathName);
    fileTypeText_ = record.fileTypeText;
    creationDateTime_ = record.creationDateTime;
    modificationDateTime_ = record.modificationDateTime;
    totalSize_ = record.totalSize;
    if (!folder)
        comments_ = record.comments;
    levelNumber_ = static_cast<std::uint32_t>(pathComponents(record.pathName).size());
}

// Made from "/" so that the constructor sees a folder, then stripped of its names, so that the
// paths of folders made below it start with their own name: "A/" and not "/A/".
std::unique_ptr<PRTreeObject> PRTreeObject::rootTreeObject()
{
    auto root = std::make_unique<PRTreeObject>(folderRecord("/"));
    root->pathName_.clear();
    root->fileName_.clear();
    return root;
}

std::unique_ptr<core::BaseTreeObject> PRTreeObject::makeEmpty() const
{
    return std::make_unique<PRTreeObject>();
}

// A key added here needs its case in both valueForKey and setValueForKey.
std::vector<std::string> PRTreeObject::keysForEncoding() const
{
    auto keys = BaseTreeObject::keysForEncoding();
    for (const char *key : { "fileName", "pathName", "fileTypeText", "creationDateTime",
             "modificationDateTime", "nodeID", "parentNodeID", "levelNumber" })
        keys.emplace_back(key);
    return keys;
}

std::optional<core::TreeValue> PRTreeObject::valueForKey(std::string_view key) const
{
    if (key == "fileName")
        return core::TreeValue(fileName_);
    if (key == "pathName")
        return core::TreeValue(pathName_);
    if (key == "fileTypeText")
        return core::TreeValue(fileTypeText_);
    if (key == "creationDateTime")
        return core::TreeValue(creationDateTime_);
    if (key == "modificationDateTime")
        return core::TreeValue(modificationDateTime_);
    if (key == "nodeID")
        return core::TreeValue(nodeID_);
    if (key == "parentNodeID")
        return core::TreeValue(parentNodeID_);
    // Widened because setValueForKey takes this number back only as a 64-bit unsigned value.
    if (key == "levelNumber")
        return core::TreeValue(static_cast<std::uint64_t>(levelNumber_));
    return BaseTreeObject::valueForKey(key);
}

// Returns false and leaves the field as it was when the value has the wrong type. An absent value
// empties a text field but is refused for levelNumber.
bool PRTreeObject::setValueForKey(std::string_view key, const core::TreeValue &value)
{
    std::string *text = key == "fileName" ? &fileName_
        : key == "pathName"               ? &pathName_
        : key == "fileTypeText"           ? &fileTypeText_
        : key == "creationDateTime"       ? &creationDateTime_
        : key == "modificationDateTime"   ? &modificationDateTime_
        : key == "nodeID"                 ? &nodeID_
        : key == "parentNodeID"           ? &parentNodeID_
                                          : nullptr;
    if (text) {
        if (std::holds_alternative<std::monostate>(value)) {
            text->clear();
            return true;
        }
        const auto *given = std::get_if<std::string>(&value);
        if (!given)
            return false;
        *text = *given;
        return true;
    }
    if (key == "levelNumber") {
        const auto *number = std::get_if<std::uint64_t>(&value);
        if (!number)
            return false;
        levelNumber_ = static_cast<std::uint32_t>(*number);
        return true;
    }
    return BaseTreeObject::setValueForKey(key, value);
}

// Whole paths are compared, so a folder's closing slash takes part in the order too.
int PRTreeObject::compare(const PRTreeObject &other) const
{
    return reader::compareCaseInsensitive(pathName_, other.pathName_);
}

// The child is taken by value, so one that is refused is destroyed and not given back.
bool PRTreeObject::addChildObject(std::unique_ptr<PRTreeObject> child)
{
    if (!child || isChildless())
        return false;
    // The children are kept sorted: the new one goes after every sibling that does not sort
    // after it, where a sort of the whole list would put it.
    const std::wstring key = reader::caseInsensitiveSortKey(child->pathName_);
    const auto &list = mutableChildren();
    // Finds the first sibling with a greater key, which needs a list that is already sorted. With
    // siblings a, b, b, d and a new b, the middle is 2, so low becomes 3; then d is greater, high
    // becomes 3, and the new node goes in at 3, after its equals.
    std::size_t low = 0;
    std::size_t high = list.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (key < reader::caseInsensitiveSortKey(this->child(middle)->pathName_))
            high = middle;
        else
            low = middle + 1;
    }
    return insertObjectInChildrenAtIndex(std::move(child), low);
}

void PRTreeObject::sortChildrenDeeply()
{
    if (isChildless())
        return;
    auto &list = mutableChildren();
    // Each key made once, then the list put in their order.
    std::vector<std::pair<std::wstring, std::size_t>> keys;
    keys.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        keys.emplace_back(reader::caseInsensitiveSortKey(child(i)->pathName_), i);
    // Stable, so nodes with equal keys keep the order in which they were added, as they do in
    // addChildObject.
    std::stable_sort(
        keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Moving the pointers leaves nulls behind in the old list, so child() must not be used until
    // the sorted list has taken its place.
    std::vector<std::unique_ptr<core::BaseTreeObject>> sorted;
    sorted.reserve(list.size());
    for (const auto &[key, index] : keys)
        sorted.push_back(std::move(list[index]));
    // Frees the keys before going deeper, so that a folder's keys are not held while its
    // descendants are sorted.
    keys.clear();
    list = std::move(sorted);
    for (std::size_t i = 0; i < list.size(); ++i)
        child(i)->sortChildrenDeeply();
}

// Matches folders only, by exact name with case counting, so a file of the same name does not
// stand in for one. A null result means no such folder, or that none could be made here.
PRTreeObject *PRTreeObject::childDirectoryWithName(const std::string &name, bool createIfNotPresent)
{
    for (std::size_t i = 0; i < countOfChildren(); ++i) {
        PRTreeObject *node = child(i);
        if (!node->isLeaf() && node->fileName() == name)
            return node;
    }
    if (!createIfNotPresent || isLeaf() || isChildless())
        return nullptr;
    // Below "A/" the name "B" gives "A/B/"; the root's empty path gives "B/".
    std::string path = pathName_;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    path += '/';
    auto folder = std::make_unique<PRTreeObject>(folderRecord(path));
    // Kept because ownership moves away in the next step; the object itself stays where it is in
    // memory.
    PRTreeObject *added = folder.get();
    if (!addChildObject(std::move(folder)))
        return nullptr;
    return added;
}

bool PRTreeObject::addToRootObject(std::unique_ptr<PRTreeObject> node, PRTreeObject &root)
{
    if (!node)
        return false;
    auto components = pathComponents(node->pathName());
    // The last component is the node's own name, and what remains names its folders.
    if (!components.empty())
        components.pop_back();
    PRTreeObject *folder = &root;
    for (const std::string &name : components) {
        // Folders made on the way stay in the tree even if a later step fails.
        folder = folder->childDirectoryWithName(name, true);
        if (!folder)
            return false;
    }
    return folder->addChildObject(std::move(node));
}

// Returns the top-level nodes, sorted at every depth and owned by the caller, without a common
// root. Null nodes are skipped, and a node that its folder refuses is dropped without stopping the
// rest.
std::vector<std::unique_ptr<PRTreeObject>> PRTree::buildMultipleRoots(
    std::vector<std::unique_ptr<PRTreeObject>> nodes)
{
    // Nodes are appended to their folder, found by path in a table rather than by a walk of the
    // folder's children, and every folder is sorted once at the end: building stays linear in
    // the number of nodes, with one sort key per node.
    auto root = PRTreeObject::rootTreeObject();
    // Maps a path with its closing slash to a folder that the tree owns. The pointers stay good
    // while nodes are added, since each node is a separate heap object.
    std::unordered_map<std::string, PRTreeObject *> folders;
    const auto folderFor = [&](const std::vector<std::string> &components) -> PRTreeObject * {
        PRTreeObject *folder = root.get();
        std::string path;
        for (const std::string &name : components) {
            path += name;
            path += '/';
            // Every prefix is looked up in turn: for the components A and B first "A/", then
            // "A/B/", and a missing one is made inside the folder found just before.
            auto found = folders.find(path);
            if (found == folders.end()) {
                auto made = std::make_unique<PRTreeObject>(folderRecord(path));
                PRTreeObject *added = made.get();
                if (!folder->appendChild(std::move(made)))
                    return nullptr;
                found = folders.emplace(path, added).first;
            }
            folder = found->second;
        }
        return folder;
    };
    for (auto &node : nodes) {
        if (!node)
            continue;
        auto components = pathComponents(node->pathName());
        if (!components.empty())
            components.pop_back();
        PRTreeObject *folder = folderFor(components);
        if (!folder)
            continue;
        PRTreeObject *added = node.get();
        if (!folder->appendChild(std::move(node)))
            continue;
        // A folder listed for itself takes in what is filed under its path afterwards.
        if (!added->isLeaf()) {
            // Rebuilt from the components so that the key has the same form as those folderFor
            // looks up.
            std::string path;
            for (const std::string &name : pathComponents(added->pathName()))
                path += name + '/';
            // An entry already in the table is kept, so a folder known earlier under this path
            // goes on taking in nodes.
            folders.emplace(path, added);
        }
    }
    folders.clear();
    root->sortChildrenDeeply();
    std::vector<std::unique_ptr<PRTreeObject>> top;
    top.reserve(root->countOfChildren());
    // Taken from the back, so that a removal shifts no other child; the reversal below restores
    // the sorted order.
    for (std::size_t i = root->countOfChildren(); i > 0; --i) {
        auto child = root->removeObjectFromChildrenAtIndex(i - 1); // clears its parent
        // The cast relies on every node in this tree being a PRTreeObject. With the room reserved
        // above, nothing is allocated between giving up the old pointer and storing the new one.
        top.emplace_back(static_cast<PRTreeObject *>(child.release()));
    }
    std::reverse(top.begin(), top.end());
    return top;
}

} // namespace quillane::plugin::preview
