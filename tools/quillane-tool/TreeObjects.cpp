// SPDX-License-Identifier: Apache-2.0
// The rest of quillane-tool tree, in the full program: the tree an open of the archive shows,
// with disk images opened below their files, for what the record headers alone cannot give
// (TreeCommand.cpp): archives that may hold disk images, damage, and --test.
#include "Arguments.h"
#include "Command.h"
#include "DamageReporting.h"
#include "DocumentCommandSupport.h"
#include "JsonOutput.h"
#include "Messages.h"

#include "document/ArchiveTree.h"
#include "document/MirrorNames.h"
#include "document/PackrillDocument.h"
#include "platform/FileAttributes.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <iostream>

namespace quillane::tool {

namespace {

// A mirror file's dates (seconds since 1970), or none: the dates a node's mirror file
// carries, as the save will write them.
using DatesOf = std::function<std::optional<core::HostAttributes>(const core::NUTreeObject &)>;

// Null for folders and for files inside disk images, which have no mirror file of their own.
void addDates(nlohmann::ordered_json &j, const core::NUTreeObject &node, const DatesOf &datesOf)
{
    std::optional<core::HostAttributes> dates;
    if (node.isMirrorFile() && !node.isInsideDiskImage())
        dates = datesOf(node);
    const auto number = [&](core::UnixTime core::HostAttributes::*field) {
        return dates ? nlohmann::ordered_json((*dates).*field) : nlohmann::ordered_json(nullptr);
    };
    const auto iso = [&](core::UnixTime core::HostAttributes::*field) {
        return dates ? isoLocalDateTime((*dates).*field) : nlohmann::ordered_json(nullptr);
    };
    j["creationDateTime"] = number(&core::HostAttributes::creationDate);
    j["creationDateISO"] = iso(&core::HostAttributes::creationDate);
    j["modificationDateTime"] = number(&core::HostAttributes::modificationDate);
    j["modificationDateISO"] = iso(&core::HostAttributes::modificationDate);
}

nlohmann::ordered_json nodeJson(const core::NUTreeObject &node, const DatesOf &datesOf)
{
    nlohmann::ordered_json j;
    j["pathName"] = node.pathName();
    j["fileName"] = node.fileName();
    // As the window shows them: a "/" of a record's own name as "/", not the mirror's "%2F"
    // (pathName and fileName stay the mirror's, which every command takes).
    j["displayName"] = document::displayedComponent(node.fileName());
    j["displayPathName"] = document::displayedPath(node.pathName());
    j["isLeaf"] = node.isLeaf();
    j["fileTypeText"] = node.fileTypeText();
    j["auxTypeText"] = node.auxTypeText();
    j["creationDate"] = node.creationDate();
    j["modificationDate"] = node.modificationDate();
    addDates(j, node, datesOf);
    j["fileSystemTxt"] = node.fileSystemTxt();
    j["size"] = node.size();
    j["access"] = node.access();
    // Disk images open like folders; what they hold is marked so scripts can tell it apart.
    if (node.isDiskImage())
        j["isDiskImage"] = true;
    if (node.isInsideDiskImage())
        j["insideDiskImage"] = true;
    if (node.isDamaged())
        j["damage"] = node.damage();
    if (!node.isLeaf()) {
        j["children"] = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < node.countOfChildren(); ++i)
            j["children"].push_back(nodeJson(*node.childAt(i), datesOf));
    }
    return j;
}

// One row per node, every folder open: the path as the window shows its names, indented by
// depth, then the columns.
void printNode(const core::NUTreeObject &node, int depth)
{
    std::cout << std::string(static_cast<std::size_t>(depth) * 2, ' ')
              << document::displayedPath(node.pathName()) << '\t' << node.fileTypeText() << '\t'
              << node.auxTypeText() << '\t' << node.creationDate() << '\t'
              << node.modificationDate() << '\t' << node.fileSystemTxt() << '\t' << node.size()
              << '\t' << node.access() << '\t'
              << (node.isDiskImage()                ? "image"
                         : node.isInsideDiskImage() ? "inside image"
                                                    : "");
    // A damaged record's row: what is wrong with it, in a column of its own.
    if (node.isDamaged())
        std::cout << "\tDAMAGED: " << node.damage();
    std::cout << '\n';
    for (std::size_t i = 0; i < node.countOfChildren(); ++i)
        printNode(*node.childAt(i), depth + 1);
}

void printTree(const core::TreeRoots &roots, bool json, const DatesOf &datesOf)
{
    if (json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto &root : roots)
            list.push_back(nodeJson(*root, datesOf));
        printJsonDocument("children", std::move(list));
    } else {
        std::cout << "path\ttype\taux\tcreated\tmodified\tfile system\tsize\taccess\tdisk image\n";
        for (const auto &root : roots)
            printNode(*root, 0);
    }
}

int runTreeOfObjects(const Arguments &args)
{
    // The arguments were checked by the command itself.
    const ParsedArguments parsed = parseArguments(args, { { "--json" }, { "--test" } });
    const std::filesystem::path archive = parsed.operands.at(0);
    const bool json = parsed.has("--json");
    const bool testData = parsed.has("--test");
    // From the headers, without a mirror, when the archive reads cleanly.
    std::optional<document::ArchiveTree> tree;
    {
        QuietLog quiet;
        Error ignored;
        tree = document::readArchiveTree(archive, &ignored, json, testData); // dates: JSON only
    }
    if (tree) {
        printTree(tree->roots, json, [&](const core::NUTreeObject &node) {
            const auto found = tree->dates.find(node.pathName());
            return found == tree->dates.end() ? std::nullopt
                                              : std::optional<core::HostAttributes>(found->second);
        });
        return 0;
    }
    // Else an open into a mirror, which shows what can be read and names the damage.
    WorkDocument document;
    Error error;
    if (!openQuietly(*document, archive, error))
        return fail(archive.string() + ": " + describeError(error));
    const std::filesystem::path mirror = document->archiveInSituPath();
    printTree(document->arrayOfRootObjects(), json,
        [&](const core::NUTreeObject &node) -> std::optional<core::HostAttributes> {
            const auto attributes = platform::fileAttributes(mirror / node.pathName());
            if (!attributes)
                return std::nullopt;
            core::HostAttributes dates;
            dates.creationDate = attributes->creationDate;
            dates.modificationDate = attributes->modificationDate;
            return dates;
        });
    if (document->damage()) {
        std::cout.flush();
        return reportDamage(archive.string(), *document->damage());
    }
    return 0;
}

const Continuation continuation { "tree", runTreeOfObjects };

} // namespace

} // namespace quillane::tool
