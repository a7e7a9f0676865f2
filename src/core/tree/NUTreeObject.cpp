// SPDX-License-Identifier: Apache-2.0
#include "core/tree/NUTreeObject.h"

#include "base/Diagnostics.h"
#include "base/TextOrder.h"

#include <algorithm>
#include <ctime>
#include <locale>
#include <sstream>

namespace quillane::core {

namespace {

// Implements the tree's node: its texts, its path with the sort key derived from it, and the
// operations that place, find, sort, rename and copy nodes. A record fills a node, and setPathName
// computes the key that the ordering then relies on. Single additions go by binary search and need
// the folder sorted already; bulk building appends without order and must call
// sortChildrenRecursively afterwards. A parent owns its children, which are cast to NUTreeObject
// without a check, so nodes of another type must not be put in this tree.
bool isAsciiOnly(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

bool classicLocale()
{
    // A default-constructed std::locale is a copy of the global one, so the answer changes with
    // std::locale::global.
    return std::locale() == std::locale::classic();
}

std::string appendPathComponent(const std::string &path, const std::string &name)
{
    // The root's path is empty, so top-level entries get no leading slash.
    if (path.empty())
        return name;
    if (path.back() == '/')
        return path + name;
    return path + "/" + name;
}

// The folder part of a path: "A/B/C" and "A/B/" give "A/B" and "A"; a top-level entry "".
std::string deletingLastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    std::string_view folder = path.substr(0, slash);
    // A doubled slash leaves one behind after the cut: "A//B" gives "A/" first and then "A".
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    return std::string(folder);
}

// Splits at slashes and drops empty parts, so "A//B/" gives "A" and "B", and an empty path gives
// nothing.
std::vector<std::string> pathComponents(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// The path must end in "/", because the NUTreeObject constructor makes a leaf of anything else.
NUTreeRecord folderRecord(std::string pathName)
{
    NUTreeRecord record;
    record.pathName = std::move(pathName);
    record.fileTypeText = "DIR";
    return record;
}

} // namespace

// The result depends on the global locale at the time of the call. Keys can be compared with one
// another only if they were made under the same locale; a stored key doesn't follow a later
// change.
std::string localizedCaseInsensitiveKey(std::string_view text)
{
    // The classic locale orders by code point; ASCII needs no decoding then.
    if (classicLocale() && isAsciiOnly(text)) {
        std::string key(text);
        for (char &c : key)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return key;
    }
    const std::wstring transformed = text::caseInsensitiveSortKey(text);
    // In the classic locale an ASCII unit stays one byte, as on the fast path.
    std::string key;
    appendUnitKey(key, transformed, classicLocale());
    return key;
}

void appendUnitKey(std::string &key, std::wstring_view units, bool asciiAsByte)
{
    // Big-endian bytes keep the order of the code units; every unit not kept as one byte
    // starts with a byte of 0x80 or more, so the order is unchanged.
    key.reserve(key.size() + units.size() * 4);
    for (wchar_t c : units) {
        const auto u = static_cast<std::uint32_t>(c);
        // Keys to be compared need the same asciiAsByte: one byte for a letter in one key and four
        // in another would no longer order alike.
        if (asciiAsByte && u < 0x80) {
            key.push_back(static_cast<char>(u));
            continue;
        }
        // Seven bits go into each byte, highest first, 28 in all, which is enough for any Unicode
        // code point. The unit 0xE9 becomes 80 80 81 E9. std::string compares bytes as unsigned,
        // so these sort after the one-byte ASCII units.
        key.push_back(static_cast<char>(0x80 | ((u >> 21) & 0x7F)));
        key.push_back(static_cast<char>(0x80 | ((u >> 14) & 0x7F)));
        key.push_back(static_cast<char>(0x80 | ((u >> 7) & 0x7F)));
        key.push_back(static_cast<char>(0x80 | (u & 0x7F)));
    }
}

std::string lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    // Without this case the text after the slash would be returned, which is empty for "/".
    if (path == "/")
        return "/";
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

NUTreeObject::NUTreeObject(const NUTreeRecord &record)
{
    // The trailing slash alone tells a folder from a file here; the type text isn't consulted, and
    // an empty path counts as a leaf.
    const bool leaf = record.pathName.empty() || record.pathName.back() != '/';
    setIsLeaf(leaf);
    if (leaf)
        setChildrenList(false);
    // Goes through the setter so that the sort key is there before the node is added to a folder.
    setPathName(record.pathName);
    fileName_ = lastPathComponent(record.pathName);
    damage_ = record.damage;
    fileTypeText_ = record.fileTypeText;
    if (fileTypeText_ == "DIR")
        return; // folders show no aux type, dates, file system, size or access
    auxTypeText_ = record.auxTypeText;
    if (record.creationDate)
        creationDate_ = NUTreeRecord::dateString(*record.creationDate);
    if (record.modificationDate)
        modificationDate_ = NUTreeRecord::dateString(*record.modificationDate);
    creationTime_ = record.creationDate;
    modificationTime_ = record.modificationDate;
    fileSystemTxt_ = record.format;
    size_ = record.size;
    access_ = record.access;
}

std::unique_ptr<NUTreeObject> NUTreeObject::rootObject()
{
    // The "/" makes the constructor build a folder. Path and name are emptied afterwards, so that
    // paths built below the root start with the entry's own name.
    NUTreeRecord record = folderRecord("/");
    const auto now = static_cast<UnixTime>(std::time(nullptr));
    record.creationDate = now;
    record.modificationDate = now;
    auto root = std::make_unique<NUTreeObject>(record);
    root->setPathName("");
    root->fileName_.clear();
    return root;
}

std::unique_ptr<NUTreeObject> NUTreeObject::clone() const
{
    auto node = std::make_unique<NUTreeObject>();
    node->setNodeTitle(nodeTitle());
    node->setIsLeaf(isLeaf());
    node->setChildrenList(hasChildrenList());
    // Path and sort key are copied together, which saves computing the key again for each node.
    node->pathName_ = pathName_;
    node->fileName_ = fileName_;
    node->fileTypeText_ = fileTypeText_;
    node->auxTypeText_ = auxTypeText_;
    node->creationDate_ = creationDate_;
    node->modificationDate_ = modificationDate_;
    node->fileSystemTxt_ = fileSystemTxt_;
    node->creationTime_ = creationTime_;
    node->modificationTime_ = modificationTime_;
    node->size_ = size_;
    node->access_ = access_;
    node->damage_ = damage_;
    node->sortKey_ = sortKey_;
    node->diskImageRole_ = diskImageRole_;
    // Inserting at the same index keeps the children's order without comparing keys.
    for (std::size_t i = 0; i < countOfChildren(); ++i)
        node->insertObjectInChildrenAtIndex(childAt(i)->clone(), i);
    return node;
}

std::unique_ptr<BaseTreeObject> NUTreeObject::makeEmpty() const
{
    return std::make_unique<NUTreeObject>();
}

// A key listed here needs a branch in both valueForKey and setValueForKey, or the field is lost
// when a node is written and read back.
std::vector<std::string> NUTreeObject::keysForEncoding() const
{
    auto keys = BaseTreeObject::keysForEncoding();
    keys.insert(keys.end(),
        { "fileName", "pathName", "fileTypeText", "auxTypeText", "creationDate", "modificationDate",
            "fileSystemTxt", "size", "access", "diskImageRole" });
    return keys;
}

std::optional<TreeValue> NUTreeObject::valueForKey(std::string_view key) const
{
    if (key == "fileName")
        return TreeValue(fileName_);
    if (key == "pathName")
        return TreeValue(pathName_);
    if (key == "fileTypeText")
        return TreeValue(fileTypeText_);
    if (key == "auxTypeText")
        return TreeValue(auxTypeText_);
    if (key == "creationDate")
        return TreeValue(creationDate_);
    if (key == "modificationDate")
        return TreeValue(modificationDate_);
    if (key == "fileSystemTxt")
        return TreeValue(fileSystemTxt_);
    if (key == "size")
        return TreeValue(size_);
    if (key == "access")
        return TreeValue(access_);
    if (key == "diskImageRole")
        return TreeValue(static_cast<std::uint64_t>(diskImageRole_));
    return BaseTreeObject::valueForKey(key);
}

// Returns false and leaves the field unchanged when the value has the wrong type. An empty value
// (monostate) clears a text field, goes to setNilValueForKey for the size, and is refused for the
// disk image role.
bool NUTreeObject::setValueForKey(std::string_view key, const TreeValue &value)
{
    if (key == "size") {
        if (std::holds_alternative<std::monostate>(value))
            return setNilValueForKey(key);
        if (const auto *number = std::get_if<std::uint64_t>(&value)) {
            size_ = *number;
            return true;
        }
        return false;
    }
    if (key == "diskImageRole") {
        const auto *number = std::get_if<std::uint64_t>(&value);
        // The range is checked before the cast, so a number such as 3, which has no enumerator,
        // never becomes a role.
        if (!number || *number > static_cast<std::uint64_t>(DiskImageRole::Inside))
            return false;
        diskImageRole_ = static_cast<DiskImageRole>(*number);
        return true;
    }
    std::string *field = key == "fileName" ? &fileName_
        : key == "fileTypeText"            ? &fileTypeText_
        : key == "auxTypeText"             ? &auxTypeText_
        : key == "creationDate"            ? &creationDate_
        : key == "modificationDate"        ? &modificationDate_
        : key == "fileSystemTxt"           ? &fileSystemTxt_
        : key == "access"                  ? &access_
                                           : nullptr;
    // pathName has no entry in the table above because a direct assignment would leave its sort
    // key stale; it passes this test and goes through setPathName below.
    if (!field && key != "pathName")
        return BaseTreeObject::setValueForKey(key, value);
    std::string text;
    if (const auto *given = std::get_if<std::string>(&value))
        text = *given;
    else if (!std::holds_alternative<std::monostate>(value))
        return false;
    if (field)
        *field = std::move(text);
    else
        setPathName(std::move(text));
    return true;
}

// Apart from clone(), which copies both fields, this is the only place that writes pathName_, and
// that keeps sortKey_ in step. The node isn't moved among its siblings, so its parent may need
// sorting again.
void NUTreeObject::setPathName(std::string text)
{
    pathName_ = std::move(text);
    sortKey_ = localizedCaseInsensitiveKey(pathName_);
}

int NUTreeObject::compare(const NUTreeObject &other) const
{
    const int order = sortKey_.compare(other.sortKey_);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Takes ownership in either case: a refused child is destroyed on return.
bool NUTreeObject::addChildObject(std::unique_ptr<NUTreeObject> child)
{
    if (!child || isChildless())
        return false;
    auto &children = mutableChildren();
    // The binary search needs children already in key order. With keys a, b, b, c a new b goes to
    // index 3, behind its equals.
    const auto place = std::upper_bound(children.begin(), children.end(), child->sortKey_,
        [](const std::string &key, const std::unique_ptr<BaseTreeObject> &node) {
            return key < static_cast<const NUTreeObject &>(*node).sortKey_;
        });
    child->setParentObject(this);
    children.insert(place, std::move(child));
    return true;
}

// The child must not be null, and this node must be able to hold children; neither is checked
// here, unlike in addChildObject. Until sortChildrenRecursively has run, addChildObject must not
// be used on this folder.
void NUTreeObject::appendChildUnsorted(std::unique_ptr<NUTreeObject> child)
{
    child->setParentObject(this);
    mutableChildren().push_back(std::move(child));
}

void NUTreeObject::sortChildrenRecursively()
{
    if (isChildless())
        return;
    auto &children = mutableChildren();
    // The keys are copied next to each other first: comparing through the nodes would touch a
    // node in memory for every comparison. Stable, with the position as tie-break: equal paths
    // keep the order they were added in, as after one re-sort per addition.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i)
        keys.emplace_back(static_cast<const NUTreeObject &>(*children[i]).sortKey_, i);
    std::sort(keys.begin(), keys.end());
    std::vector<std::unique_ptr<BaseTreeObject>> sorted;
    sorted.reserve(children.size());
    // Only the owning pointers move, the nodes stay where they are in memory, so raw pointers to
    // them remain valid.
    for (const auto &key : keys)
        sorted.push_back(std::move(children[key.second]));
    children = std::move(sorted);
    for (auto &child : children)
        static_cast<NUTreeObject &>(*child).sortChildrenRecursively();
}

// Names are compared exactly, although sorting ignores case: "Docs" and "docs" are two folders.
// Leaves of the same name are passed over. The scan is linear in the number of children.
NUTreeObject *NUTreeObject::childDirectoryWithName(const std::string &name, bool createIfNotPresent)
{
    for (std::size_t i = 0, n = countOfChildren(); i < n; ++i) {
        NUTreeObject *child = childAt(i);
        if (!child->isLeaf() && child->fileName_ == name)
            return child;
    }
    if (!createIfNotPresent || isChildless())
        return nullptr;
    auto folder
        = std::make_unique<NUTreeObject>(folderRecord(appendPathComponent(pathName_, name) + "/"));
    // The raw pointer is taken before ownership moves into the children list.
    NUTreeObject *made = folder.get();
    return addChildObject(std::move(folder)) ? made : nullptr;
}

// For "A/B/C" it finds or makes A, then B inside it, and adds C there. Folders made on the way
// stay even if a later step fails.
bool NUTreeObject::addToRootObject(std::unique_ptr<NUTreeObject> node, NUTreeObject &root)
{
    if (!node)
        return false;
    NUTreeObject *folder = &root;
    for (const std::string &component :
        pathComponents(deletingLastPathComponent(node->pathName_))) {
        folder = folder->childDirectoryWithName(component, true);
        if (!folder)
            return false;
    }
    return folder->addChildObject(std::move(node));
}

// The prefix is joined on without a separator, so it must be empty or end in "/". Folder B under
// "A/" gets the path "A/B/" and hands "A/B/" to its children, so its file C becomes "A/B/C".
// Children aren't re-sorted.
void NUTreeObject::generateNewPaths(const std::string &prefix)
{
    fileName_ = lastPathComponent(prefix + fileName_);
    if (isLeaf()) {
        setPathName(prefix + fileName_);
        return;
    }
    // An image stays a file of the mirror; what it holds lies below it all the same.
    setPathName(prefix + fileName_ + (isDiskImage() ? "" : "/"));
    // Built apart from the path name because an image's path lacks the slash its children need:
    // "A/DISK" holds "A/DISK/FILE".
    const std::string childPrefix = prefix + fileName_ + "/";
    for (std::size_t i = 0, n = countOfChildren(); i < n; ++i)
        childAt(i)->generateNewPaths(childPrefix);
}

// Prints a folder's line before those of its children, in their current order.
void NUTreeObject::printFlatList(std::ostream &out) const
{
    if (isLeaf()) {
        out << "  Leaf:" << fileName_ << "  fullPath:" << pathName_ << '\n';
        return;
    }
    out << "Folder:" << fileName_ << "  fullPath:" << pathName_ << '\n';
    for (std::size_t i = 0, n = countOfChildren(); i < n; ++i)
        childAt(i)->printFlatList(out);
}

void NUTreeObject::printFlatList() const
{
    std::ostringstream out;
    printFlatList(out);
    diagnostics::reportLines(out.str());
}

} // namespace quillane::core
