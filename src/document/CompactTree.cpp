// SPDX-License-Identifier: Apache-2.0
#include "document/CompactTree.h"

#include "archive/HeaderListing.h"
#include "base/TextOrder.h"
#include "core/diskimage/DiskImage.h"
#include "core/item/NuFXAttributeBlock.h"
#include "core/tree/NUTreeObject.h"
#include "document/MirrorNames.h"
#include "document/MirrorPlan.h"
#include "document/WorkArea.h"
#include "document/save/MirrorReach.h"

#include <algorithm>
#include <climits>
#include <locale>
#include <unordered_map>

namespace quillane::document {

namespace {

// Whether the locale's collation orders texts as their code points (the classic locale, and
// those without collation rules such as C.UTF-8, whose transform gives the text back): then a
// path's sort key is its components' keys one after the other, and members of one folder,
// which share its path, compare by their own names alone.
bool collatesByCodePoint(const std::locale &locale)
{
    if (locale == std::locale::classic())
        return true;
    const auto &collate = std::use_facet<std::collate<wchar_t>>(locale);
    for (const std::wstring probe : { L"Ab/c.D~e_F-1 z", L"\u00E9t\u00C9 \u00DF\u0152", L"%2F" }) {
        if (collate.transform(probe.data(), probe.data() + probe.size()) != probe)
            return false;
    }
    return true;
}

// The key of a member's name (with the "/" a folder's path ends in) under such a locale:
// ASCII as its lower-case bytes, any other unit in four bytes of 0x80 or more, so that keys
// compare as the case-folded code points do.
std::string codePointKey(std::string_view name, bool folder, const std::locale &locale)
{
    std::string key;
    const bool ascii
        = std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii) {
        key.reserve(name.size() + 1);
        for (char c : name)
            key += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    } else {
        core::appendUnitKey(key, text::foldedCase(name, locale), true);
    }
    if (folder)
        key += '/';
    return key;
}

// Whether the mirror file the open writes says it holds a disk record (its attribute block
// as planMirror makes it).
bool isDiskRecord(const core::PackrillArchiveItem &item)
{
    auto block = item.extendedAttributes();
    if (item.isDisk && item.storageType != 512 && item.storageType != 524)
        core::writeLE16(block, core::nufxblock::kStorageTypeOffset, 512);
    return core::DiskImage::isDiskRecordBlock(block);
}

constexpr const char *kMirrorName = "00000000-0000-0000-0000-000000000000";

} // namespace

// Places records as MirrorNamePlanner does (escaped components, numbered variants, a folder
// renamed once followed by later records), on the tree's own nodes: a path taken is a member
// of that name in that folder, looked up in a hash table of node numbers.
class CompactTreeBuilder {
public:
    CompactTreeBuilder(CompactTree &tree, std::string mirror)
        : tree_(tree)
        , mirror_(std::move(mirror))
    {
        slots_.assign(1024, Slot {});
    }

    // The record's file node, or none when its path would be too long for the system.
    std::optional<std::uint32_t> place(std::string_view recordName, std::optional<char> separator)
    {
        std::uint32_t parent = kNone;
        std::size_t parentLength = 0; // of the parent's mirror path
        std::size_t start = 0;
        // Records come in folder order, more or less: the folders a record shares with the one
        // before (whole components, the same separator) are the nodes that one's walk met
        // (the walk of the same components meets the same nodes and renames again), and the
        // walk starts below them.
        const std::size_t lastSeparator
            = separator ? recordName.rfind(*separator) : std::string_view::npos;
        const std::string_view folders = lastSeparator == std::string_view::npos
            ? std::string_view()
            : recordName.substr(0, lastSeparator);
        std::size_t kept = 0;
        if (!folders.empty() && separator == last_.separator) {
            const std::string_view before = last_.folders;
            const std::size_t same = static_cast<std::size_t>(
                std::mismatch(folders.begin(), folders.end(), before.begin(), before.end()).first
                - folders.begin());
            // A folder of the one before whose whole path the record's folders begin with.
            while (kept < last_.steps.size()) {
                const std::size_t end = last_.steps[kept].end;
                if (end > same || (end < folders.size() && folders[end] != *separator))
                    break;
                ++kept;
            }
            if (kept > 0) {
                const Step &step = last_.steps[kept - 1];
                parent = step.node;
                parentLength = step.parentLength;
                start = step.end + 1;
            }
        }
        last_.steps.resize(kept);
        last_.separator = separator;
        last_.folders.assign(folders);
        for (;;) {
            const std::size_t end
                = separator ? recordName.find(*separator, start) : std::string_view::npos;
            const bool last = end == std::string_view::npos;
            const std::string_view component
                = recordName.substr(start, last ? std::string_view::npos : end - start);
            std::string escaped;
            std::string_view name = component;
            if (!isSafeComponent(component)) {
                escaped = safeComponent(component);
                name = escaped;
            }
            if (last)
                return placeFile(parent, parentLength, name);
            const std::uint32_t folder
                = placeFolder(parent, name, recordName.substr(0, end), separator);
            // A folder renamed before may lie elsewhere: its length is counted then.
            parentLength = tree_.nodes_[folder].parent == parent
                    && tree_.nameOf(tree_.nodes_[folder]) == name
                ? parentLength + (parent == kNone ? 0 : 1) + name.size()
                : pathLength(folder);
            parent = folder;
            last_.steps.push_back({ end, folder, parentLength });
            start = end + 1;
        }
    }

    void finish()
    {
        auto &nodes = tree_.nodes_;
        const std::size_t count = nodes.size();
        auto &first = tree_.firstMember_;
        first.assign(count + 2, 0);
        const auto slot = [&](std::uint32_t parent) { return parent == kNone ? count : parent; };
        for (const auto &node : nodes)
            ++first[slot(node.parent) + 1];
        for (std::size_t i = 1; i < first.size(); ++i)
            first[i] += first[i - 1];
        auto &members = tree_.members_;
        members.assign(count, 0);
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (std::uint32_t n = 0; n < count; ++n)
            members[fill[slot(nodes[n].parent)]++] = n;
        slots_ = {};
        const std::locale locale;
        const bool byCodePoint = collatesByCodePoint(locale);
        for (std::size_t s = 0; s <= count; ++s) {
            if (first[s + 1] - first[s] > 1)
                sortMembers(s == count ? kNone : std::uint32_t(s), first[s], first[s + 1],
                    byCodePoint, locale);
        }
    }

private:
    static constexpr std::uint32_t kNone = CompactTree::kNone;

    bool isFile(std::uint32_t node) const { return tree_.nodes_[node].file != kNone; }

    std::size_t hashOf(std::uint32_t parent, std::string_view name) const
    {
        // FNV-1a over the name, the parent mixed in: names are short.
        std::uint64_t hash
            = 0xCBF29CE484222325ull ^ (std::uint64_t(parent) * 0x9E3779B97F4A7C15ull);
        for (const char c : name)
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }

    std::uint32_t find(std::uint32_t parent, std::string_view name) const
    {
        const std::size_t mask = slots_.size() - 1;
        const std::size_t hash = hashOf(parent, name);
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot &slot = slots_[at];
            if (slot.node == kNone)
                return kNone;
            if (slot.hash != static_cast<std::uint32_t>(hash))
                continue;
            const auto &n = tree_.nodes_[slot.node];
            if (n.parent == parent && tree_.nameOf(n) == name)
                return slot.node;
        }
    }

    void index(std::uint32_t node, std::uint32_t hash)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        while (slots_[at].node != kNone)
            at = (at + 1) & mask;
        slots_[at] = { node, hash };
    }

    std::uint32_t add(std::uint32_t parent, std::string_view name, bool file)
    {
        if ((tree_.nodes_.size() + 1) * 2 > slots_.size()) {
            std::vector<Slot> old(slots_.size() * 2, Slot {});
            old.swap(slots_);
            for (const Slot &slot : old) {
                if (slot.node != kNone)
                    index(slot.node, slot.hash);
            }
        }
        CompactTree::Node node;
        node.parent = parent;
        node.nameAt = static_cast<std::uint32_t>(tree_.names_.size());
        node.nameLength = static_cast<std::uint16_t>(name.size());
        if (file) {
            node.file = static_cast<std::uint32_t>(tree_.files_.size());
            tree_.files_.emplace_back();
        }
        tree_.names_.append(name);
        const auto number = static_cast<std::uint32_t>(tree_.nodes_.size());
        tree_.nodes_.push_back(node);
        index(number, static_cast<std::uint32_t>(hashOf(parent, name)));
        return number;
    }

    // The mirror path's length from the top ("A/B" for B in A).
    std::size_t pathLength(std::uint32_t node) const
    {
        std::size_t length = 0;
        for (; node != kNone; node = tree_.nodes_[node].parent)
            length += tree_.nodes_[node].nameLength + (length > 0 ? 1 : 0);
        return length;
    }

    std::string pathOf(std::uint32_t node) const
    {
        std::vector<std::string_view> parts;
        for (; node != kNone; node = tree_.nodes_[node].parent)
            parts.push_back(tree_.nameOf(tree_.nodes_[node]));
        std::string path;
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
            if (!path.empty())
                path += '/';
            path.append(*part);
        }
        return path;
    }

    // The first numbered variant of name free in parent: not taken, or (for a folder) taken
    // by a folder.
    std::string freeVariant(std::uint32_t parent, std::string_view name, bool folder) const
    {
        const std::string base(name);
        for (unsigned n = 2;; ++n) {
            std::string candidate = numberedVariant(base, n);
            const std::uint32_t found = find(parent, candidate);
            if (found == kNone || (folder && !isFile(found)))
                return candidate;
        }
    }

    std::uint32_t placeFolder(std::uint32_t parent, std::string_view name,
        std::string_view recordPart, std::optional<char> separator)
    {
        // The record's own path so far, "/"-joined, names a folder renamed before.
        const auto original = [&] {
            std::string path(recordPart);
            if (separator)
                std::replace(path.begin(), path.end(), *separator, '/');
            return path;
        };
        if (!folderRenames_.empty()) {
            if (const auto renamed = folderRenames_.find(original());
                renamed != folderRenames_.end())
                return renamed->second;
        }
        std::uint32_t found = find(parent, name);
        if (found != kNone && isFile(found)) {
            const std::string variant = freeVariant(parent, name, true);
            found = find(parent, variant);
            if (found == kNone)
                found = add(parent, variant, false);
            folderRenames_[original()] = found;
            return found;
        }
        return found != kNone ? found : add(parent, name, false);
    }

    std::optional<std::uint32_t> placeFile(
        std::uint32_t parent, std::size_t parentLength, std::string_view name)
    {
        std::string variant;
        if (find(parent, name) != kNone) {
            variant = freeVariant(parent, name, false);
            name = variant;
        }
        const std::uint32_t node = add(parent, name, true);
        // As the open's check: the mirror file's path and its companion's must fit.
        const std::size_t length
            = mirror_.size() + 1 + parentLength + (parent == kNone ? 0 : 1) + name.size();
        constexpr std::size_t kMargin = 64;
        if (length + kMargin >= PATH_MAX
            && !save::fitsPathLimit(std::filesystem::path(mirror_) / pathOf(node)))
            return std::nullopt;
        return node;
    }

    void sortMembers(std::uint32_t folder, std::uint32_t begin, std::uint32_t end, bool byCodePoint,
        const std::locale &locale)
    {
        const auto &nodes = tree_.nodes_;
        const std::string prefix = folder == kNone ? std::string() : pathOf(folder) + "/";
        // As NUTree sorts: by the case-insensitive key of the whole path, equal keys in the
        // order of the names' bytes (the order its records arrive in).
        std::vector<std::pair<std::string, std::uint32_t>> keys;
        keys.reserve(end - begin);
        for (std::uint32_t i = begin; i < end; ++i) {
            const std::uint32_t node = tree_.members_[i];
            const bool isFolder = !isFile(node);
            const std::string_view name = tree_.nameOf(nodes[node]);
            if (byCodePoint) {
                keys.emplace_back(codePointKey(name, isFolder, locale), node);
            } else {
                std::string path = prefix;
                path.append(name);
                if (isFolder)
                    path += '/';
                keys.emplace_back(core::localizedCaseInsensitiveKey(path), node);
            }
        }
        std::sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
            if (const int order = a.first.compare(b.first); order != 0)
                return order < 0;
            return tree_.nameOf(nodes[a.second]) < tree_.nameOf(nodes[b.second]);
        });
        for (std::uint32_t i = begin; i < end; ++i)
            tree_.members_[i] = keys[i - begin].second;
    }

    CompactTree &tree_;
    std::string mirror_;
    // One folder the walk of the record before met: where its component ends in the record
    // name, its node, and the length of its mirror path.
    struct Step {
        std::size_t end = 0;
        std::uint32_t node = kNone;
        std::size_t parentLength = 0;
    };
    struct LastFolders {
        std::optional<char> separator;
        std::string folders; // the record name up to its last separator
        std::vector<Step> steps; // one for each of its folders, from the top
    } last_;
    // Node numbers by (parent, name), each with its name's hash (compared first, and kept for
    // growing the table); kNone is free.
    struct Slot {
        std::uint32_t node = kNone;
        std::uint32_t hash = 0;
    };
    std::vector<Slot> slots_;
    std::unordered_map<std::string, std::uint32_t> folderRenames_; // record path -> folder
};

CompactTree::Read CompactTree::read(
    const std::filesystem::path &archive, std::optional<CompactTree> &tree, Error *error)
{
    const auto listing = archive::HeaderListing::open(archive);
    if (!listing)
        return Read::notForHeaders;
    CompactTree result;
    CompactTreeBuilder builder(
        result, (WorkArea::applicationWorkDirectory() / kMirrorName).string());
    std::optional<std::string> problem;
    core::PackrillArchiveItem item;
    std::optional<archive::RecordComment> comment;
    while (listing->next(item, comment)) {
        const auto node = builder.place(writableRecordName(item), separatorChar(item));
        if (!node) {
            if (!problem)
                problem = "\u201C" + item.fileName
                    + "\u201D: its path in the work folder would be longer than the system "
                      "allows ("
                    + std::to_string(PATH_MAX) + " bytes)";
            continue;
        }
        const std::uint64_t dataLength
            = item.isDisk ? item.diskUncompressedSize : item.dataForkUncompressedSize;
        if (core::DiskImage::mayBeImage(result.nameOf(result.nodes_[*node]), dataLength,
                [&] { return isDiskRecord(item); }))
            return Read::hasImages;
        File &file = result.files_[result.nodes_[*node].file];
        file.fileType = item.fileType;
        file.auxType = item.auxType;
        file.created = item.creationDateTime;
        file.modified = item.modificationDateTime;
        file.size = dataLength + std::uint64_t(item.resourceForkUncompressedSize);
        file.access = item.access;
        file.fileSysID = item.fileSysID;
    }
    if (listing->declined())
        return Read::notForHeaders;
    if (problem) {
        setError(error,
            { kCocoaErrorDomain, kFileWriteUnknownError,
                "The archive could not be read completely.", *problem, {}, { "OK" } });
        return Read::failed;
    }
    builder.finish();
    tree = std::move(result);
    return Read::done;
}

void CompactTree::walk(const Visit &enter, const Visit &leave) const
{
    std::string path, shown;
    const auto visit = [&](const auto &self, std::uint32_t slot, std::size_t depth) -> void {
        const std::size_t pathAt = path.size(), shownAt = shown.size();
        for (std::uint32_t i = firstMember_[slot]; i < firstMember_[slot + 1]; ++i) {
            const std::uint32_t number = members_[i];
            const Node &node = nodes_[number];
            const std::string_view name = nameOf(node);
            const bool folder = node.file == kNone;
            path.resize(pathAt);
            shown.resize(shownAt);
            path.append(name);
            const std::size_t nameShownAt = shown.size();
            if (name.find('%') == std::string_view::npos)
                shown.append(name);
            else
                shown += displayedComponent(name);
            const std::size_t nameShownLength = shown.size() - nameShownAt;
            if (folder) {
                path += '/';
                shown += '/';
            }
            Entry entry;
            entry.pathName = path;
            entry.fileName = name;
            entry.displayedPath = shown;
            entry.displayedName = std::string_view(shown).substr(nameShownAt, nameShownLength);
            entry.depth = depth;
            entry.file = folder ? nullptr : &files_[node.file];
            enter(entry);
            if (folder) {
                self(self, number, depth + 1);
                // The views of the entry again, the members' parts cut off.
                path.resize(pathAt + name.size() + 1);
                shown.resize(nameShownAt + nameShownLength + 1);
                entry.pathName = path;
                entry.displayedPath = shown;
                entry.displayedName = std::string_view(shown).substr(nameShownAt, nameShownLength);
                leave(entry);
            }
        }
        path.resize(pathAt);
        shown.resize(shownAt);
    };
    if (!firstMember_.empty())
        visit(visit, static_cast<std::uint32_t>(nodes_.size()), 0);
}

} // namespace quillane::document
