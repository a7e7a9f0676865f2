// SPDX-License-Identifier: Apache-2.0
#include "core/tree/NUTree.h"

#include <algorithm>
#include <thread>
#include <unordered_map>

namespace quillane::core {

namespace {

// Placing node after node with childDirectoryWithName() scans every folder's children for each
// path component, and re-sorting after each addition makes a build quadratic. Here each folder
// is found by (parent, name) in a hash table and every folder is sorted once at the end, which
// gives the same tree: lookups find the first folder of that name added to the parent, and a
// stable sort leaves equal paths in the order they were added, as re-sorting after each
// addition does.
class Builder {
public:
    Builder()
        : root_(NUTreeObject::rootObject())
    {
    }

    void place(std::unique_ptr<NUTreeObject> node)
    {
        NUTreeObject *folder = root_.get();
        const std::string &path = node->pathName();
        std::string_view folderPart = path;
        while (folderPart.size() > 1 && folderPart.back() == '/')
            folderPart.remove_suffix(1);
        const auto slash = folderPart.rfind('/');
        folderPart
            = slash == std::string_view::npos ? std::string_view {} : folderPart.substr(0, slash);
        std::size_t start = 0;
        while (start < folderPart.size()) {
            auto end = folderPart.find('/', start);
            if (end == std::string_view::npos)
                end = folderPart.size();
            if (end > start)
                folder = childFolder(folder, folderPart.substr(start, end - start));
            start = end + 1;
        }
        NUTreeObject *placed = node.get();
        folder->appendChildUnsorted(std::move(node));
        if (!placed->isLeaf())
            folders_.try_emplace(key(folder, placed->fileName()), placed);
    }

    std::optional<TreeRoots> finish()
    {
        if (root_->countOfChildren() == 0)
            return std::nullopt;
        root_->sortChildrenRecursively();
        TreeRoots roots;
        roots.reserve(root_->countOfChildren());
        // From the back: taking the first child each time would shift the rest every time.
        while (root_->countOfChildren() > 0) {
            auto child = root_->removeObjectFromChildrenAtIndex(root_->countOfChildren() - 1);
            roots.emplace_back(static_cast<NUTreeObject *>(child.release()));
        }
        std::reverse(roots.begin(), roots.end());
        return roots;
    }

private:
    static std::string key(const NUTreeObject *parent, std::string_view name)
    {
        std::string text(reinterpret_cast<const char *>(&parent), sizeof parent);
        text.append(name);
        return text;
    }

    NUTreeObject *childFolder(NUTreeObject *parent, std::string_view name)
    {
        auto [found, inserted] = folders_.try_emplace(key(parent, name), nullptr);
        if (!inserted)
            return found->second;
        NUTreeRecord record;
        record.pathName = parent->pathName().empty() ? std::string(name) + "/"
            : parent->pathName().back() == '/'       ? parent->pathName() + std::string(name) + "/"
                                               : parent->pathName() + "/" + std::string(name) + "/";
        record.fileTypeText = "DIR";
        auto folder = std::make_unique<NUTreeObject>(record);
        found->second = folder.get();
        parent->appendChildUnsorted(std::move(folder));
        return found->second;
    }

    std::unique_ptr<NUTreeObject> root_;
    std::unordered_map<std::string, NUTreeObject *> folders_;
};

} // namespace

std::optional<TreeRoots> NUTree::build(
    const std::vector<std::filesystem::path> &paths, const std::filesystem::path &directory)
{
    // Each file's attributes are a few system calls: many files are read on several threads
    // (10,000 files took 1.7 s on one), each into its own slots, so the order stays.
    std::vector<std::optional<NUTreeRecord>> read(paths.size());
    const auto readRange = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i)
            read[i] = NUTreeRecord::initWithPath(paths[i], directory);
    };
    constexpr std::size_t kPathsPerThread = 1024;
    const std::size_t threads = std::min<std::size_t>(
        { std::max(1u, std::thread::hardware_concurrency()), 8, paths.size() / kPathsPerThread });
    if (threads <= 1) {
        readRange(0, paths.size());
    } else {
        std::vector<std::thread> workers;
        const std::size_t share = (paths.size() + threads - 1) / threads;
        for (std::size_t first = 0; first < paths.size(); first += share)
            workers.emplace_back(readRange, first, std::min(paths.size(), first + share));
        for (auto &worker : workers)
            worker.join();
    }
    std::vector<NUTreeRecord> records;
    records.reserve(paths.size());
    for (auto &record : read) {
        if (record)
            records.push_back(std::move(*record));
    }
    return buildFromRecords(records);
}

std::optional<TreeRoots> NUTree::buildFromRecords(const std::vector<NUTreeRecord> &records)
{
    Builder builder;
    for (const auto &record : records)
        builder.place(std::make_unique<NUTreeObject>(record));
    return builder.finish();
}

namespace {
void fixNode(NUTreeObject &node, NUTreeObject *parent)
{
    const bool leaf = !node.hasChildrenList();
    std::string prefix = parent ? parent->pathName() : std::string();
    if (parent && parent->isDiskImage())
        prefix += '/';
    node.setParentObject(parent);
    // Most paths stay as they were: a new one costs its sort key (every node, on every edit).
    std::string path = prefix + node.fileName() + (leaf || node.isDiskImage() ? "" : "/");
    if (path != node.pathName())
        node.setPathName(std::move(path));
    node.setIsLeaf(leaf);
    if (leaf)
        return;
    for (std::size_t i = 0; i < node.countOfChildren(); ++i)
        fixNode(*node.childAt(i), &node);
}
} // namespace

void NUTree::fixLinksAndPaths(TreeRoots &roots)
{
    for (const auto &root : roots)
        fixNode(*root, nullptr);
}

} // namespace quillane::core
