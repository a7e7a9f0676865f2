// quillane-tool tree [--json] ARCHIVE: the display tree as the archive window shows it, the
// contents of disk images below each image.
#include "Command.h"
#include "DamageReporting.h"
#include "DocumentCommandSupport.h"

#include "document/PackrillDocument.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

namespace quillane::tool {

namespace {

nlohmann::ordered_json nodeJson(const core::NUTreeObject &node)
{
    nlohmann::ordered_json j;
    j["pathName"] = node.pathName();
    j["fileName"] = node.fileName();
    j["isLeaf"] = node.isLeaf();
    j["fileTypeText"] = node.fileTypeText();
    j["auxTypeText"] = node.auxTypeText();
    j["creationDate"] = node.creationDate();
    j["modificationDate"] = node.modificationDate();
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
            j["children"].push_back(nodeJson(*node.childAt(i)));
    }
    return j;
}

// One row per node, every folder open: the name indented by depth, then the columns.
void printNode(const core::NUTreeObject &node, int depth)
{
    std::cout << std::string(static_cast<std::size_t>(depth) * 2, ' ') << node.pathName() << '\t'
              << node.fileTypeText() << '\t' << node.auxTypeText() << '\t' << node.creationDate()
              << '\t' << node.modificationDate() << '\t' << node.fileSystemTxt() << '\t'
              << node.size() << '\t' << node.access() << '\t'
              << (node.isDiskImage() ? "image" : node.isInsideDiskImage() ? "inside image" : "");
    // A damaged record's row: what is wrong with it, in a column of its own.
    if (node.isDamaged())
        std::cout << "\tDAMAGED: " << node.damage();
    std::cout << '\n';
    for (std::size_t i = 0; i < node.countOfChildren(); ++i)
        printNode(*node.childAt(i), depth + 1);
}

int runTree(const Arguments &args)
{
    const auto parsed = parseDocumentArguments(args, false, true);
    if (!parsed.problem.empty())
        return fail(parsed.problem);
    if (parsed.positional.size() != 1)
        return fail("usage: quillane-tool tree [--json] ARCHIVE");
    const std::filesystem::path archive = parsed.positional[0];

    document::PackrillDocument document;
    Error error;
    if (!openQuietly(document, archive, error))
        return fail(archive.string() + ": " + error.message());
    if (parsed.json) {
        nlohmann::ordered_json roots = nlohmann::ordered_json::array();
        for (const auto &root : document.arrayOfRootObjects())
            roots.push_back(nodeJson(*root));
        std::cout << roots.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else {
        std::cout << "path\ttype\taux\tcreated\tmodified\tfile system\tsize\taccess\tdisk image\n";
        for (const auto &root : document.arrayOfRootObjects())
            printNode(*root, 0);
    }
    // The tree is all this command wants of the mirror.
    std::error_code ec;
    std::filesystem::remove_all(document.archiveInSituPath(), ec);
    if (document.damage()) {
        std::cout.flush();
        return reportDamage(archive.string(), *document.damage());
    }
    return 0;
}

const Registration reg { { "tree", "tree [--json] ARCHIVE", runTree } };

} // namespace

} // namespace quillane::tool
