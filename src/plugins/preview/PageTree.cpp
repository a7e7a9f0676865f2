// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/PageTree.h"

#include "core/convert/FileTypeNames.h"
#include "plugins/preview/PRTreeRecord.h"
#include "reader/DateText.h"
#include "reader/HtmlText.h"
#include "reader/TextCompare.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace quillane::plugin::preview {

namespace {

// Numbers by text, for texts kept elsewhere that do not move: open addressing in one array,
// so a hundred thousand folders cost no allocation each.
class TextTable {
public:
    // Marks a free slot as well as a failed lookup, so it can never be stored as a value.
    static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

    std::uint32_t find(std::string_view text) const
    {
        // An empty table has no valid mask(), so it must be answered before probing.
        if (slots_.empty())
            return kAbsent;
        const std::size_t hash = std::hash<std::string_view> {}(text);
        // Linear probing: the walk starts at the hash's slot and ends at the text or at the first
        // free slot. It ends because add() keeps at least half of the slots free.
        for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
            const Slot &slot = slots_[at];
            if (slot.value == kAbsent)
                return kAbsent;
            if (slot.hash == hash && std::string_view(slot.text, slot.length) == text)
                return slot.value;
        }
    }

    // For a text not in the table yet.
    void add(std::string_view text, std::uint32_t value)
    {
        // Keeps the table at most half full: 64 slots take 32 texts, and the 33rd (33 * 2 = 66)
        // doubles them to 128 first.
        if ((used_ + 1) * 2 > slots_.size())
            grow();
        // Only the pointer is kept, so the characters must stay in place for as long as the entry
        // does. Callers pass texts that store() has already copied.
        put({ std::hash<std::string_view> {}(text), text.data(),
            static_cast<std::uint32_t>(text.size()), value });
        ++used_;
    }

    void clear()
    {
        slots_ = {};
        used_ = 0;
    }

private:
    struct Slot {
        std::size_t hash = 0;
        const char *text = nullptr;
        std::uint32_t length = 0;
        std::uint32_t value = kAbsent;
    };

    // Works as a modulo only because the slot count is a power of two: grow() starts at 64 and
    // doubles.
    std::size_t mask() const { return slots_.size() - 1; }

    // Needs a free slot and leaves used_ alone, so that grow() can move entries with it without
    // counting them twice.
    void put(const Slot &slot)
    {
        std::size_t at = slot.hash & mask();
        while (slots_[at].value != kAbsent)
            at = (at + 1) & mask();
        slots_[at] = slot;
    }

    void grow()
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(64, old.size() * 2), Slot {});
        // Slots must be placed afresh because the mask has changed. The saved hashes spare reading
        // the texts again.
        for (const Slot &slot : old)
            if (slot.value != kAbsent)
                put(slot);
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

} // namespace

// Both tables point into the characters held by blocks_, so restart() empties them together with
// the blocks. `texts` gives a text's index in texts_; `folders` serves fileEveryRecord() alone and
// is emptied at its end.
struct PageTree::TextIndexes {
    TextTable texts;
    // Folders by their components, each followed by "/": where an item's path files it.
    TextTable folders;
};

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

// The last non-empty component between "/"s, as lastPathComponent() finds it.
std::string_view lastComponent(std::string_view path)
{
    // Trailing slashes are skipped first: for "a/b//", end becomes 3, the slash before it is at 1,
    // and the result is "b". A path of slashes alone, or an empty one, gives an empty view.
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    const std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
    const std::size_t start = slash == std::string_view::npos || end == 0 ? 0 : slash + 1;
    return end == 0 ? std::string_view {} : path.substr(start, end - start);
}

// The non-empty components between "/"s, as pathComponents() splits them, all but the last
// handed to `each` in order.
template<typename Each> void eachFolderComponent(std::string_view path, Each &&each)
{
    // Each component is held back until the next one turns up, which is how the last is left out:
    // "a//b/c/" hands over "a" and "b" but not "c".
    std::string_view previous;
    bool have = false;
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash, find() gives npos and min() turns it into the path's end; start
        // then passes the size and the loop stops.
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            if (have)
                each(previous);
            previous = path.substr(start, end - start);
            have = true;
        }
        start = end + 1;
    }
}

void appendNumber(std::string &out, std::size_t value)
{
    // Room enough for the 20 digits of the largest 64-bit number, so the conversion cannot run out
    // of space.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void appendCell(std::string &out, std::string_view text)
{
    out += "<td>";
    out += text;
    out += "</td>\n";
}

} // namespace

PageTree::PageTree(const reader::PackrillArchive &archive)
    : archive_(archive)
    , textIndexes_(std::make_unique<TextIndexes>())
{
    restart();
}

// Defined here because the unique_ptr needs the complete TextIndexes type to delete it, and that
// is known only in this file.
PageTree::~PageTree() = default;

void PageTree::restart()
{
    nodes_.clear();
    records_.clear();
    images_.clear();
    texts_.clear();
    textIndexes_->texts.clear();
    textIndexes_->folders.clear();
    blocks_.clear();
    // A block size of 0 means that no block is open, so the next short text starts a new one.
    blockUsed_ = blockSize_ = 0;
    textIndex({}); // index 0: the empty text
    // Must be the first node added: filing, searching and writing all start from node 0.
    addNode({}, false); // the root
}

// Copies the text into memory that does not move until restart(). Growing blocks_ moves only the
// pointers to the blocks, so views given out earlier stay valid.
std::string_view PageTree::store(std::string_view text)
{
    if (text.empty())
        return {};
    // Texts above 65536 bytes go elsewhere, so closing a block for a text that no longer fits
    // leaves less than that unused at its end.
    if (text.size() > kBlockSize / 4) {
        // A block of its own, placed before the open block so that stays the last one.
        auto own = std::make_unique<char[]>(text.size());
        std::memcpy(own.get(), text.data(), text.size());
        const char *kept = own.get();
        blocks_.insert(blocks_.end() - (blockSize_ ? 1 : 0), std::move(own));
        return { kept, text.size() };
    }
    if (blockSize_ - blockUsed_ < text.size()) {
        blocks_.push_back(std::make_unique<char[]>(kBlockSize));
        blockSize_ = kBlockSize;
        blockUsed_ = 0;
    }
    char *at = blocks_.back().get() + blockUsed_;
    std::memcpy(at, text.data(), text.size());
    blockUsed_ += text.size();
    return { at, text.size() };
}

// Equal texts share one index. The table gets the stored copy, not the argument, whose characters
// may be gone after the call.
std::uint32_t PageTree::textIndex(std::string_view text)
{
    if (const std::uint32_t found = textIndexes_->texts.find(text); found != TextTable::kAbsent)
        return found;
    const std::string_view kept = store(text);
    const auto index = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(kept);
    textIndexes_->texts.add(kept, index);
    return index;
}

std::uint32_t PageTree::addNode(std::string_view path, bool leaf)
{
    Node node;
    const std::string_view kept = store(path);
    node.path = kept.data();
    node.pathLength = static_cast<std::uint32_t>(kept.size());
    node.leaf = leaf;
    // May move the whole array, so a Node reference taken before a call to addNode() must not be
    // used after it. Indexes and the path views stay good.
    nodes_.push_back(node);
    return static_cast<std::uint32_t>(nodes_.size() - 1);
}

// Records the item without linking it into the tree; finish() does that once all items are in. A
// path ending in "/" is a folder, anything else a leaf.
void PageTree::take(reader::PackrillArchiveItem &&item)
{
    const std::string path = PRTreeRecord::pathNameOf(item);
    const bool folder = !path.empty() && path.back() == '/';
    const std::uint32_t index = addNode(path, !folder);
    Node &node = nodes_[index];
    node.type = textIndex(item.fileType);
    node.date = textIndex(item.modificationDateTime);
    node.size = item.totalSize;
    node.hasComment = !folder;
    if (!folder && item.comments)
        node.comment = textIndex(*item.comments);
    records_.push_back(index);
    if (auto rows = diskImageContents(archive_, item))
        images_.push_back({ index, std::move(*rows) });
}

// Adds at the end without walking the list. The child's own next link is left as it is, so the
// child must not be in a list already.
void PageTree::append(std::uint32_t folder, std::uint32_t child)
{
    Node &parent = nodes_[folder];
    if (parent.last == kNone)
        parent.first = child;
    else
        nodes_[parent.last].next = child;
    parent.last = child;
}

std::uint32_t PageTree::folderNode(std::string_view path)
{
    return textIndexes_->folders.find(path); // kNone when absent
}

void PageTree::fileEveryRecord()
{
    // Each item goes to the end of its folder's list, the folders along its path made as they
    // are first needed; a folder listed for itself takes what is filed under its path after it.
    // A folder once filed under a path stays the one for it, so the folders along the last
    // item's path serve the next item as far as the two paths agree (items mostly come folder
    // by folder).
    std::string key;
    std::string lastKey;
    std::vector<std::pair<std::size_t, std::uint32_t>> lastFolders; // key length, folder
    for (const std::uint32_t record : records_) {
        std::uint32_t folder = 0;
        std::size_t depth = 0;
        bool same = true;
        key.clear();
        // The view outlasts the addNode() calls inside the lambda, since it points to the stored
        // characters and not into nodes_.
        eachFolderComponent(nodes_[record].pathName(), [&](std::string_view name) {
            const std::size_t agreed = key.size(); // the keys agree this far
            key += name;
            key += '/';
            // Only the newest component is compared, as the earlier ones have already agreed.
            // After "a/b/x", the path "a/c/z" reuses the folder of "a/"; "c/" then differs from
            // "b/", and from there on folders are looked up by key.
            same = same && depth < lastFolders.size() && lastFolders[depth].first == key.size()
                && std::string_view(lastKey).substr(agreed, key.size() - agreed)
                    == std::string_view(key).substr(agreed);
            std::uint32_t next = same ? lastFolders[depth].second : folderNode(key);
            if (next == kNone) {
                next = addNode(key, false);
                // Keyed by the node's stored path, because `key` is overwritten for the next
                // component.
                textIndexes_->folders.add(nodes_[next].pathName(), next);
                append(folder, next);
            }
            if (!same) {
                lastFolders.resize(depth);
                lastFolders.emplace_back(key.size(), next);
            }
            folder = next;
            ++depth;
        });
        // Drops deeper folders left from a longer previous path, so that lastFolders matches
        // lastKey: after "a/b/x", the item "a/y" leaves only "a/".
        lastFolders.resize(depth);
        lastKey = key;
        append(folder, record);
        if (!nodes_[record].leaf) {
            const std::string_view name = lastComponent(nodes_[record].pathName());
            if (!name.empty()) {
                key += name;
                key += '/';
            }
            if (folderNode(key) == kNone)
                textIndexes_->folders.add(store(key), record);
        }
    }
    textIndexes_->folders.clear();
}

void PageTree::sortFolder(std::uint32_t folder)
{
    Node &parent = nodes_[folder];
    if (parent.first == kNone || nodes_[parent.first].next == kNone)
        return;
    // Each sort key is made once per child rather than at every comparison. Children with equal
    // keys keep the order in which they were filed.
    std::vector<std::pair<std::wstring, std::uint32_t>> keys;
    for (std::uint32_t child = parent.first; child != kNone; child = nodes_[child].next)
        keys.emplace_back(reader::caseInsensitiveSortKey(nodes_[child].pathName()), child);
    std::stable_sort(
        keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    parent.first = keys.front().second;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i)
        nodes_[keys[i].second].next = keys[i + 1].second;
    parent.last = keys.back().second;
    // The new last child may still point to a sibling that now comes before it; without this the
    // list would run in a circle.
    nodes_[parent.last].next = kNone;
}

std::uint32_t PageTree::findByPath(std::string_view path) const
{
    // In page order: a node, then its subtree, then its next sibling.
    std::vector<std::uint32_t> pending;
    if (nodes_[0].first != kNone)
        pending.push_back(nodes_[0].first);
    while (!pending.empty()) {
        const std::uint32_t node = pending.back();
        pending.pop_back();
        if (nodes_[node].pathName() == path)
            return node;
        // The sibling is pushed before the first child, so the child is popped first and the whole
        // subtree comes before the sibling.
        if (nodes_[node].next != kNone)
            pending.push_back(nodes_[node].next);
        if (nodes_[node].first != kNone)
            pending.push_back(nodes_[node].first);
    }
    return kNone;
}

// The folder's list must already be sorted. A leaf takes no children: the result is then false and
// the child stays unlinked.
bool PageTree::insertSorted(std::uint32_t folder, std::uint32_t child)
{
    if (nodes_[folder].leaf)
        return false;
    // After every sibling that does not sort after it, where a sort of the whole list would
    // put it.
    const std::wstring key = reader::caseInsensitiveSortKey(nodes_[child].pathName());
    std::uint32_t before = kNone;
    std::uint32_t at = nodes_[folder].first;
    while (at != kNone && !(key < reader::caseInsensitiveSortKey(nodes_[at].pathName()))) {
        before = at;
        at = nodes_[at].next;
    }
    nodes_[child].next = at;
    if (before == kNone)
        nodes_[folder].first = child;
    else
        nodes_[before].next = child;
    if (at == kNone)
        nodes_[folder].last = child;
    return true;
}

std::uint32_t PageTree::childFolderNamed(std::uint32_t folder, std::string_view name)
{
    // Compared by last component, since folders made from rows carry a path relative to the image,
    // while those made below carry their parent's path in front.
    for (std::uint32_t child = nodes_[folder].first; child != kNone; child = nodes_[child].next)
        if (!nodes_[child].leaf && lastComponent(nodes_[child].pathName()) == name)
            return child;
    if (nodes_[folder].leaf)
        return kNone;
    std::string path(nodes_[folder].pathName());
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    path += '/';
    const std::uint32_t made = addNode(path, false);
    nodes_[made].type = textIndex("DIR");
    if (!insertSorted(folder, made))
        return kNone;
    return made;
}

void PageTree::attachDiskImage(std::uint32_t image, const std::vector<DiskImageRow> &rows)
{
    // The image's row keeps its own columns and gets children, placed by their path below it
    // (names cannot hold "/" there); a folder comes before its contents.
    nodes_[image].leaf = false;
    for (const DiskImageRow &row : rows) {
        std::string relative;
        for (const std::string &component : row.components) {
            std::string name = component;
            std::replace(name.begin(), name.end(), '/', ':');
            relative += (relative.empty() ? "" : "/") + name;
        }
        // The trailing slash marks the row as a folder below; eachFolderComponent() still holds
        // back its own name, so only the folders above it are looked up or made.
        if (row.isDirectory)
            relative += '/';
        std::uint32_t folder = image;
        bool placed = true;
        eachFolderComponent(relative, [&](std::string_view name) {
            if (placed)
                folder = childFolderNamed(folder, name);
            placed = placed && folder != kNone;
        });
        if (!placed)
            continue;
        const bool isFolder = !relative.empty() && relative.back() == '/';
        const std::uint32_t node = addNode(relative, !isFolder);
        nodes_[node].type = textIndex(row.isDirectory ? "DIR" : core::fileTypeName(row.fileType));
        nodes_[node].date
            = textIndex(row.modificationDate ? reader::formatDate(*row.modificationDate) : "");
        nodes_[node].size = static_cast<std::uint32_t>(row.size);
        nodes_[node].hasComment = !isFolder;
        insertSorted(folder, node);
    }
}

// The order matters: lists are filed, then sorted, and only then do images get their contents, as
// insertSorted() relies on sorted lists.
void PageTree::finish()
{
    fileEveryRecord();
    for (std::uint32_t node = 0; node < nodes_.size(); ++node)
        if (!nodes_[node].leaf)
            sortFolder(node);
    for (const Image &image : images_) {
        const std::uint32_t node = findByPath(nodes_[image.node].pathName());
        // attachDiskImage() clears the leaf mark, so a second image with the same path finds the
        // same node and adds nothing.
        if (node != kNone && nodes_[node].leaf)
            attachDiskImage(node, image.rows);
    }
    images_ = {};
    records_ = {};
}

void PageTree::writeRow(std::string &out, std::uint32_t index, std::string_view id,
    std::string_view parentID, const FileSizeText &sizeText) const
{
    const Node &node = nodes_[index];
    out += "<tr data-tt-id=\"";
    out += id;
    out += '"';
    if (!parentID.empty()) {
        out += " data-tt-parent-id=\"";
        out += parentID;
        out += '"';
    }
    out += ">\n";
    appendCell(out, reader::escapeHtml(lastComponent(node.pathName())));
    // Files carry a comment, folders none; a disk image is a file with children.
    if (node.leaf || node.hasComment) {
        appendCell(out, texts_[node.type]);
        appendCell(out, texts_[node.date]);
        appendCell(out, sizeText(node.size));
        appendCell(out, texts_[node.comment]);
    } else {
        out += "<td>DIR</td>\n";
    }
    out += "</tr>\n";
}

void PageTree::writeRows(
    std::string &out, const std::function<void(std::string &)> &flush, std::size_t piece) const
{
    // Each row's ID is its parent's and its place among its siblings: "id-2", "id-2-0", ...
    struct Level {
        std::uint32_t next; // the next sibling to write
        std::uint32_t place;
        std::size_t parentLength; // of the ID
    };
    const FileSizeText sizeText;
    std::string id = "id";
    std::vector<Level> levels;
    levels.push_back({ nodes_[0].first, 0, id.size() });
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.next == kNone) {
            levels.pop_back();
            continue;
        }
        // These values are copied out before a deeper level is pushed, which may move the array
        // and leave `level` dangling.
        const std::uint32_t node = level.next;
        level.next = nodes_[node].next;
        const std::uint32_t place = level.place++;
        const std::size_t parentLength = level.parentLength;
        // One string serves all rows: after "id-2-0", cutting back to length 4 gives "id-2", and
        // the next sibling becomes "id-2-1".
        id.resize(parentLength);
        id += '-';
        appendNumber(id, place);
        // Top-level rows get no parent ID, since the bare "id" belongs to no row.
        writeRow(out, node, id,
            levels.size() > 1 ? std::string_view(id).substr(0, parentLength) : std::string_view {},
            sizeText);
        // Text that has not passed the `piece` size after the last row stays in `out` for the
        // caller.
        if (out.size() > piece)
            flush(out);
        // At this point `id` holds this row's ID, so its length is the parent length for the
        // children. They are written before the next sibling.
        if (!nodes_[node].leaf && nodes_[node].first != kNone)
            levels.push_back({ nodes_[node].first, 0, id.size() });
    }
}

} // namespace quillane::plugin::preview
