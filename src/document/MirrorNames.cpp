// SPDX-License-Identifier: Apache-2.0
#include "document/MirrorNames.h"

#include "core/item/PackrillArchiveItem.h"
#include "core/names/StoredName.h"
#include "document/Log.h"

namespace quillane::document {

// Turns record names into mirror paths the host can store, and mirror names back into text for
// display. A name is split at its separator, each part is made safe by escaping and shortening,
// and the planner then places the parts, numbering those that clash with a path already given out.
// Escaping and shortening can make different names equal, so uniqueness rests on the planner
// alone. The planner remembers its earlier placements, so results depend on the order of the
// calls.
std::optional<char> separatorChar(const core::PackrillArchiveItem &item)
{
    if (!item.separator || item.separator->size() != 1)
        return std::nullopt;
    return (*item.separator)[0];
}

std::string writableRecordName(const core::PackrillArchiveItem &item)
{
    // Without a usable separator ':' is assumed, so a leading ':' is then replaced as well.
    const char separator = separatorChar(item).value_or(':');
    if (!item.fileName.empty() && item.fileName.front() != separator)
        return item.fileName;
    std::string stored = core::storedNameForRecordName(item.fileName, separator).name;
    Log::line("The record \u201C" + item.fileName + "\u201D is shown and saved as \u201C" + stored
        + "\u201D: a NuFX record name may not be empty or start with its separator");
    return stored;
}

namespace {

// The host holds names of up to 255 bytes, and a file's AppleDouble companion adds "._" to
// its name: a mirror name leaves room for that, numbered variants ("~2") included.
constexpr std::size_t kHostComponentBytes = 255;
constexpr std::size_t kCompanionPrefixBytes = 2;
// 255 - 2 = 253, counted in bytes and not in characters.
constexpr std::size_t kMaxComponentBytes = kHostComponentBytes - kCompanionPrefixBytes;

// The longest start of `text` of at most `bytes` bytes that does not cut a UTF-8 character.
std::string cutAtCharacter(const std::string &text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

std::string hexEscape(unsigned char c)
{
    static const char digits[] = "0123456789ABCDEF";
    return { '%', digits[c >> 4], digits[c & 15] };
}

std::string joinPath(const std::string &parent, const std::string &name)
{
    return parent.empty() ? name : parent + "/" + name;
}

} // namespace

// One part more than there are separators, empty ones included: "A::B" split at ':' gives "A", ""
// and "B", and an empty name gives one empty part.
std::vector<std::string> splitRecordName(std::string_view name, std::optional<char> separator)
{
    std::vector<std::string> parts;
    if (!separator) {
        parts.emplace_back(name);
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        const auto end = name.find(*separator, start);
        parts.emplace_back(name.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parts;
}

bool isSafeComponent(std::string_view component)
{
    // Refusing a leading dot also keeps records off the mirror's own hidden names, such as the
    // order file and "._" companions.
    if (component.empty() || component == "." || component == ".." || component.front() == '.')
        return false;
    if (component.size() > kMaxComponentBytes)
        return false;
    return component.find('/') == std::string_view::npos
        && component.find('\0') == std::string_view::npos;
}

std::string safeComponent(std::string_view component)
{
    if (isSafeComponent(component))
        return std::string(component);
    if (component.empty())
        return "%";
    std::string out;
    for (std::size_t i = 0; i < component.size(); ++i) {
        const auto c = static_cast<unsigned char>(component[i]);
        // A dot is escaped only in first place: "./a.b" becomes "%2E%2Fa.b". A '%' in the name
        // stays as it is.
        if (c == '/' || c == 0 || (i == 0 && c == '.'))
            out += hexEscape(c);
        else
            out += static_cast<char>(c);
    }
    if (out.size() > kMaxComponentBytes) {
        // The full name lives on in the record name kept on the mirror file.
        out = cutAtCharacter(out, kMaxComponentBytes - 4) + "%...";
    }
    return out;
}

std::string displayedComponent(std::string_view mirrorName)
{
    std::string shown;
    std::size_t at = 0;
    // Only a leading "%2E" stands for a dot, as safeComponent escapes no other; "%2Ea%2Fb" is
    // shown as ".a/b". Other escapes, such as "%00", are shown as they are.
    if (mirrorName.starts_with("%2E")) {
        shown += '.';
        at = 3;
    }
    for (; at < mirrorName.size(); ++at) {
        if (mirrorName.compare(at, 3, "%2F") == 0) {
            shown += '/';
            at += 2;
        } else {
            shown += mirrorName[at];
        }
    }
    return shown;
}

std::string displayedPath(std::string_view mirrorPath)
{
    std::string shown;
    std::size_t start = 0;
    for (;;) {
        const auto slash = mirrorPath.find('/', start);
        // Working by component lets the leading-dot rule apply after each slash: "A/%2EB" is shown
        // as "A/.B".
        shown += displayedComponent(mirrorPath.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos)
            break;
        shown += '/';
        start = slash + 1;
    }
    return shown;
}

std::string numberedVariant(const std::string &name, unsigned n)
{
    const std::string suffix = "~" + std::to_string(n);
    return cutAtCharacter(name, kMaxComponentBytes - suffix.size()) + suffix;
}

std::string MirrorNamePlanner::freeVariant(
    const std::string &parent, const std::string &name, Kind kind)
{
    for (unsigned n = 2;; ++n) {
        std::string candidate = numberedVariant(name, n);
        auto found = used_.find(joinPath(parent, candidate));
        // A file needs an unused path, while a folder may share a variant that is already a
        // folder. The result is not entered in used_; the caller does that.
        if (found == used_.end() || (kind == Kind::Folder && found->second == Kind::Folder))
            return candidate;
    }
}

// Reuses the leading folders shared with the previous call, then walks the remaining components,
// keeping the mirror path and the record's own path side by side. Folders of the same path are
// shared, whereas a file always gets a path of its own: placing "A" twice gives "A" and "A~2".
MirrorNamePlanner::Placement MirrorNamePlanner::place(const std::vector<std::string> &components)
{
    Placement placement;
    const std::size_t folders = components.empty() ? 0 : components.size() - 1;
    std::size_t i = 0;
    while (i < folders && i < lastFolders_.size() && lastFolders_[i].component == components[i])
        ++i;
    lastFolders_.resize(i);
    std::string parent = i > 0 ? lastFolders_[i - 1].mirror : std::string(); // mirror path so far
    std::string original = i > 0 ? lastFolders_[i - 1].original : std::string(); // own path so far
    // A file below a renamed folder counts as renamed even when its own name is unchanged.
    placement.renamed = i > 0 && lastFolders_[i - 1].renamed;
    for (; i < components.size(); ++i) {
        const bool last = i + 1 == components.size();
        std::string name = safeComponent(components[i]);
        if (name != components[i])
            placement.renamed = true;
        original = joinPath(original, components[i]);
        if (!last) {
            // Keyed by the record's own path, so later records of that folder follow it to its new
            // name.
            if (auto renamed = folderRenames_.find(original); renamed != folderRenames_.end()) {
                placement.renamed = true;
                parent = renamed->second;
            } else {
                std::string path = joinPath(parent, name);
                auto [found, inserted] = used_.try_emplace(path, Kind::Folder);
                // A file already has this path, so the folder has to move aside: after a file "A",
                // the record A, B lands at "A~2/B".
                if (!inserted && found->second == Kind::File) {
                    name = freeVariant(parent, name, Kind::Folder);
                    placement.renamed = true;
                    path = joinPath(parent, name);
                    folderRenames_[original] = path;
                    // False when the variant was already a folder, which keeps newFolders from
                    // counting it twice.
                    inserted = used_.try_emplace(path, Kind::Folder).second;
                }
                if (inserted)
                    ++placement.newFolders;
                parent = std::move(path);
            }
            // One entry for each folder level keeps lastFolders_[i] in step with components[i],
            // which the comparison at the start of the next call needs.
            lastFolders_.push_back({ components[i], original, parent, placement.renamed });
            continue;
        }
        std::string path = joinPath(parent, name);
        // The path may be held by a file or a folder; in both cases the newcomer takes the number
        // and the earlier entry stays.
        if (!used_.try_emplace(path, Kind::File).second) {
            name = freeVariant(parent, name, Kind::File);
            placement.renamed = true;
            path = joinPath(parent, name);
            used_[path] = Kind::File;
        }
        placement.relativePath = std::move(path);
    }
    return placement;
}

} // namespace quillane::document
