#include "plugins/preview/PRTreeObject.h"

#include "plugins/preview/PathText.h"
#include "reader/TextCompare.h"

#include <algorithm>

namespace quillane::plugin::preview {

namespace {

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
    if (key == "levelNumber")
        return core::TreeValue(static_cast<std::uint64_t>(levelNumber_));
    return BaseTreeObject::valueForKey(key);
}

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

int PRTreeObject::compare(const PRTreeObject &other) const
{
    return reader::compareCaseInsensitive(pathName_, other.pathName_);
}

bool PRTreeObject::addChildObject(std::unique_ptr<PRTreeObject> child)
{
    if (!child || isChildless())
        return false;
    if (!insertObjectInChildrenAtIndex(std::move(child), countOfChildren()))
        return false;
    auto &list = mutableChildren();
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return static_cast<const PRTreeObject &>(*a).compare(static_cast<const PRTreeObject &>(*b))
            < 0;
    });
    return true;
}

PRTreeObject *PRTreeObject::childDirectoryWithName(const std::string &name, bool createIfNotPresent)
{
    for (std::size_t i = 0; i < countOfChildren(); ++i) {
        PRTreeObject *node = child(i);
        if (!node->isLeaf() && node->fileName() == name)
            return node;
    }
    if (!createIfNotPresent || isLeaf() || isChildless())
        return nullptr;
    std::string path = pathName_;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    path += '/';
    auto folder = std::make_unique<PRTreeObject>(folderRecord(path));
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
    if (!components.empty())
        components.pop_back();
    PRTreeObject *folder = &root;
    for (const std::string &name : components) {
        folder = folder->childDirectoryWithName(name, true);
        if (!folder)
            return false;
    }
    return folder->addChildObject(std::move(node));
}

std::vector<std::unique_ptr<PRTreeObject>> PRTree::buildMultipleRoots(
    std::vector<std::unique_ptr<PRTreeObject>> nodes)
{
    auto root = PRTreeObject::rootTreeObject();
    for (auto &node : nodes)
        PRTreeObject::addToRootObject(std::move(node), *root);
    std::vector<std::unique_ptr<PRTreeObject>> top;
    while (root->countOfChildren() > 0) {
        auto child = root->removeObjectFromChildrenAtIndex(0); // clears its parent
        top.emplace_back(static_cast<PRTreeObject *>(child.release()));
    }
    return top;
}

} // namespace quillane::plugin::preview
