// SPDX-License-Identifier: Apache-2.0
#include "document/edit/TreeEntries.h"

#include "document/DiskImageEntries.h"
#include "document/PackrillDocument.h"

#include <algorithm>

namespace quillane::document::edit {

namespace {

// What readFileEntries makes of a node and what lies below it.
void addRecordsOf(PackrillDocument &document, const core::NUTreeObject &node,
    std::vector<core::NUTreeRecord> &out)
{
    if (node.isInsideDiskImage())
        return; // the image's own records give these
    // Damaged nodes and files give a record here; what passes this test is a folder, which gives
    // none of its own and is only descended into.
    if (node.isDamaged() || node.isMirrorFile()) {
        // A node keeps no aux type, dates or access for a "DIR" text (it takes such a record
        // for a folder's): that rare file is read from the mirror.
        if (node.fileTypeText() == "DIR" && !node.isDamaged()) {
            const std::filesystem::path mirror(document.archiveInSituPath());
            if (auto record = core::NUTreeRecord::initWithPath(mirror / node.pathName(), mirror))
                out.push_back(std::move(*record));
        } else {
            core::NUTreeRecord record;
            record.pathName = node.pathName();
            record.fileTypeText = node.fileTypeText();
            record.auxTypeText = node.auxTypeText();
            record.creationDate = node.creationTime();
            record.modificationDate = node.modificationTime();
            record.format = node.fileSystemTxt();
            record.size = node.size();
            record.access = node.access();
            record.damage = node.damage();
            out.push_back(std::move(record));
        }
        // The image file's own record is already in `out`, so its contents follow it. When no
        // image is found at the path, that one record is all it adds.
        if (node.isDiskImage()) {
            if (const core::DiskImage *image = document.diskImages().imageAt(node.pathName())) {
                // As DiskImageEntries::fileRecords gives them: files only, no problem rows.
                for (auto &record : DiskImageEntries::recordsForImage(*image, node.pathName()))
                    if (record.pathName.back() != '/' && !record.fileTypeText.empty())
                        out.push_back(std::move(record));
            }
        }
        return;
    }
    // Depth first, in child order; a folder without children adds nothing.
    for (std::size_t i = 0; i < node.countOfChildren(); ++i)
        addRecordsOf(document, *node.childAt(i), out);
}

} // namespace

core::NUTreeObject *EntryFinder::childNamed(const core::NUTreeObject *folder, std::string_view name)
{
    // Null is a key like the others and stands for the top level. A folder without children keeps
    // its empty index, so it is not scanned again.
    auto [found, made] = folders_.try_emplace(folder);
    auto &names = found->second;
    if (made) {
        // The first of a name wins, as a walk of the children would find it.
        if (!folder) {
            for (auto &root : document_.arrayOfRootObjects())
                names.try_emplace(root->fileName(), root.get());
        } else {
            // The keys are views of the nodes' names, not copies: a renamed or deleted child
            // leaves the index stale, so use a new finder after an edit.
            for (std::size_t i = 0; i < folder->countOfChildren(); ++i)
                names.try_emplace(folder->childAt(i)->fileName(), folder->childAt(i));
        }
    }
    const auto child = names.find(name);
    return child == names.end() ? nullptr : child->second;
}

std::optional<EntryPlace> EntryFinder::find(const std::string &relative)
{
    // For "A/B/c" the folder goes from null to A to B, and c is then looked up in B.
    EntryPlace place;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        const std::string_view name = std::string_view(relative).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start);
        core::NUTreeObject *node = childNamed(place.folder, name);
        // The last name may be missing: the place then has its folder but a null node, which tells
        // a caller "free name here" apart from "no such folder".
        if (slash == std::string::npos) {
            place.node = node;
            return place;
        }
        if (!node || !node->hasChildrenList() || node->isDiskImage())
            return std::nullopt;
        place.folder = node;
        start = slash + 1;
    }
}

std::vector<std::string> outermostEntries(std::vector<std::string> entries)
{
    // With "/" ordered before every other character, what lies inside a folder follows it at
    // once ("A", "A/B", "A-B").
    std::sort(entries.begin(), entries.end(), [](const std::string &a, const std::string &b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                const auto rank = [](char c) {
                    // Plain byte order would give "A", "A-B", "A/B" ("-" is 45, "/" is 47), and
                    // "A/B" would then be compared with "A-B" below and kept. The unsigned cast
                    // keeps bytes from 128 up above the -1 of "/" where char is signed.
                    return c == '/' ? -1 : static_cast<int>(static_cast<unsigned char>(c));
                };
                return rank(x) < rank(y);
            });
    });
    std::vector<std::string> outermost;
    for (auto &entry : entries) {
        if (!outermost.empty()) {
            const std::string &last = outermost.back();
            // Comparing with the last kept path is enough thanks to the sort. The size test comes
            // first so that the index is in range, and the "/" test keeps "AB" from passing as an
            // entry inside "A".
            if (entry == last
                || (entry.size() > last.size() && entry.compare(0, last.size(), last) == 0
                    && entry[last.size()] == '/'))
                continue;
        }
        outermost.push_back(std::move(entry));
    }
    return outermost;
}

std::vector<core::NUTreeRecord> fileEntriesOfTree(PackrillDocument &document)
{
    std::vector<core::NUTreeRecord> records;
    for (auto &root : document.arrayOfRootObjects())
        addRecordsOf(document, *root, records);
    return records;
}

std::vector<core::NUTreeRecord> fileEntriesAt(
    PackrillDocument &document, const std::vector<std::string> &entries)
{
    std::vector<core::NUTreeRecord> records;
    // One finder serves the whole list, so paths in the same folder share its index.
    EntryFinder finder(document);
    for (const auto &entry : entries) {
        // Nested or repeated paths are not filtered here: "A" with "A/b" gives the file b twice,
        // so pass the list through outermostEntries first where that matters.
        if (const auto place = finder.find(entry); place && place->node)
            addRecordsOf(document, *place->node, records);
    }
    return records;
}

} // namespace quillane::document::edit
