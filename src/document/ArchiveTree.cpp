// SPDX-License-Identifier: Apache-2.0
#include "document/ArchiveTree.h"

#include "archive/PackrillArchive.h"
#include "document/DiskImageEntries.h"
#include "document/MirrorPlan.h"
#include "document/RecordWorkers.h"
#include "document/WorkArea.h"

#include <atomic>

namespace quillane::document {

std::optional<ArchiveTree> readArchiveTree(const std::filesystem::path &path, Error *error)
{
    auto archive = archive::PackrillArchive::openReadOnly(path, error);
    if (!archive || !archive->readArchive(error) || !archive->readItems(error))
        return std::nullopt;
    const std::vector<core::PackrillArchiveItem> &items = archive->archiveItems();
    // A folder as long as a mirror's names the planned files (paths too long for the system
    // fail as in an open); nothing is written there.
    MirrorPlan plan = planMirror(
        WorkArea::applicationWorkDirectory() / "00000000-0000-0000-0000-000000000000", items);
    if (!plan.problems.empty()) {
        setError(error,
            { kCocoaErrorDomain, kFileWriteUnknownError,
                "The archive could not be read completely.", plan.problems.front(), {}, { "OK" } });
        return std::nullopt;
    }
    std::atomic<bool> intact = true;
    std::string handleProblem;
    const bool allRead = RecordWorkers::run(
        *archive, items,
        [&](archive::PackrillArchive &handle, const core::PackrillArchiveItem &item, std::size_t) {
            if (!intact)
                return false;
            if (!handle.verifyRecord(item))
                intact = false;
            return intact.load();
        },
        &handleProblem);
    if (!allRead || !intact) {
        setError(error,
            { kCocoaErrorDomain, kFileWriteUnknownError,
                "The archive could not be read completely.",
                allRead ? "A record does not expand cleanly." : handleProblem, {}, { "OK" } });
        return std::nullopt;
    }

    ArchiveTree tree;
    std::unordered_map<std::string, std::size_t> positions; // tree path -> item
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!plan.files[i])
            continue;
        positions.emplace(plan.files[i]->relativePath, i);
        tree.dates.emplace(plan.files[i]->relativePath, plan.files[i]->host);
    }
    if (auto roots = core::NUTree::buildFromRecords(plan.records))
        tree.roots = std::move(*roots);
    DiskImageEntries images;
    images.attach(
        tree.roots, [&](const core::NUTreeObject &node) -> std::optional<core::DiskImage> {
            const auto found = positions.find(node.pathName());
            if (found == positions.end())
                return std::nullopt;
            const core::PackrillArchiveItem &item = items[found->second];
            const MirrorFile &file = *plan.files[found->second];
            const std::uint64_t size
                = item.isDisk ? item.diskUncompressedSize : item.dataForkUncompressedSize;
            const std::string name = std::filesystem::path(file.relativePath).filename().string();
            const bool diskRecord = DiskImageEntries::isDiskRecordBlock(file.block);
            if (!DiskImageEntries::mayBeImage(name, size, [&] { return diskRecord; }))
                return std::nullopt;
            auto bytes = archive->contentsOfDataForkForItem(item);
            if (!bytes)
                return std::nullopt;
            return DiskImageEntries::openImage(std::move(*bytes), name, diskRecord);
        });
    return tree;
}

} // namespace quillane::document
