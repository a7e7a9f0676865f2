// SPDX-License-Identifier: Apache-2.0
#include "document/ArchiveTree.h"

#include "archive/HeaderListing.h"
#include "archive/PackrillArchive.h"
#include "archive/StreamTest.h"
#include "document/DiskImageEntries.h"
#include "document/MirrorPlan.h"
#include "document/RecordWorkers.h"
#include "document/WorkArea.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace quillane::document {

namespace {

// A folder as long as a mirror's names the planned files (paths too long for the system fail
// as in an open); nothing is written there.
std::optional<MirrorPlan> planOrFail(
    const std::vector<core::PackrillArchiveItem> &items, Error *error)
{
    MirrorPlan plan = planMirror(
        WorkArea::applicationWorkDirectory() / "00000000-0000-0000-0000-000000000000", items);
    if (!plan.problems.empty()) {
        setError(error,
            { kCocoaErrorDomain, kFileWriteUnknownError,
                "The archive could not be read completely.", plan.problems.front(), {}, { "OK" } });
        return std::nullopt;
    }
    return plan;
}

void failRead(Error *error, const std::string &reason)
{
    setError(error,
        { kCocoaErrorDomain, kFileWriteUnknownError, "The archive could not be read completely.",
            reason, {}, { "OK" } });
}

// The tree of the planned records, with the contents of the disk images below them; the
// images' bytes come from dataFork (the item's position in items).
using DataFork = std::function<std::optional<std::vector<std::uint8_t>>(std::size_t)>;

ArchiveTree treeOf(const std::vector<core::PackrillArchiveItem> &items, const MirrorPlan &plan,
    bool withDates, const DataFork &dataFork)
{
    ArchiveTree tree;
    std::unordered_map<std::string, std::size_t> positions; // tree path -> item, image sized
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!plan.files[i])
            continue;
        const core::PackrillArchiveItem &item = items[i];
        if (core::DiskImage::mayHoldImage(
                item.isDisk ? item.diskUncompressedSize : item.dataForkUncompressedSize))
            positions.emplace(plan.files[i]->relativePath, i);
        if (withDates)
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
            const bool diskRecord = core::DiskImage::isDiskRecordBlock(file.block);
            if (!core::DiskImage::mayBeImage(name, size, [&] { return diskRecord; }))
                return std::nullopt;
            auto bytes = dataFork(found->second);
            if (!bytes)
                return std::nullopt;
            return DiskImageEntries::openImage(std::move(*bytes), name, diskRecord);
        });
    return tree;
}

// Contiguous runs of records of about equal weight (bytes in the file, and a few KB a record
// for its headers and its file), one for each thread that is worth starting.
std::vector<archive::RecordStretch> stretchesOf(
    const std::vector<archive::HeaderListing::Place> &places)
{
    constexpr std::uint64_t kPerRecord = 4096;
    constexpr std::uint64_t kWeightPerThread = 1 << 20;
    constexpr unsigned kMostThreads = 8;
    const auto weightOf
        = [](const archive::HeaderListing::Place &p) { return p.end - p.begin + kPerRecord; };
    std::uint64_t total = 0;
    for (const auto &place : places)
        total += weightOf(place);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t count
        = std::clamp<std::uint64_t>(total / kWeightPerThread, 1, std::min(cores, kMostThreads));
    std::vector<archive::RecordStretch> stretches;
    std::size_t i = 0;
    std::uint64_t done = 0;
    for (std::uint64_t n = 1; n <= count && i < places.size(); ++n) {
        const std::uint64_t goal = total * n / count;
        archive::RecordStretch stretch { places[i].begin, places[i].begin, 0 };
        while (i < places.size() && (done + weightOf(places[i]) / 2 < goal || n == count)) {
            done += weightOf(places[i]);
            stretch.end = places[i].end;
            ++stretch.count;
            ++i;
        }
        if (stretch.count > 0)
            stretches.push_back(stretch);
    }
    return stretches;
}

// Whether NufxLib expands every record cleanly, the stretches on threads of their own.
bool testStretches(const std::filesystem::path &path, const std::array<std::uint8_t, 48> &master,
    const std::vector<archive::RecordStretch> &stretches, Error *error)
{
    std::vector<Error> errors(stretches.size());
    std::vector<char> passed(stretches.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t s = 1; s < stretches.size(); ++s)
        threads.emplace_back([&, s] {
            passed[s] = archive::testRecordStretch(path, master, stretches[s], &errors[s]);
        });
    if (!stretches.empty())
        passed[0] = archive::testRecordStretch(path, master, stretches[0], &errors[0]);
    for (std::thread &thread : threads)
        thread.join();
    for (std::size_t s = 0; s < stretches.size(); ++s) {
        if (!passed[s]) {
            failRead(error, "A record does not expand cleanly (" + errors[s].description + ").");
            return false;
        }
    }
    return true;
}

enum class HeaderRead { done, failed, notForHeaders };

// The tree from the record headers read one at a time, with testData NufxLib testing the
// records as streams: no list of every record is held by the library. notForHeaders when the
// header reader does not take the archive, or (testData) a record is one a stream would not
// test whole.
HeaderRead treeFromHeaders(const std::filesystem::path &path, bool withDates, bool testData,
    std::optional<ArchiveTree> &tree, Error *error)
{
    const auto listing = archive::HeaderListing::open(path);
    if (!listing)
        return HeaderRead::notForHeaders;
    std::vector<core::PackrillArchiveItem> items;
    std::vector<archive::HeaderListing::Place> places;
    core::PackrillArchiveItem item;
    std::optional<archive::RecordComment> comment;
    while (listing->next(item, comment)) {
        if (testData && !listing->place().streamable)
            return HeaderRead::notForHeaders;
        items.push_back(std::move(item));
        places.push_back(listing->place());
    }
    if (listing->declined())
        return HeaderRead::notForHeaders;
    const auto plan = planOrFail(items, error);
    if (!plan
        || (testData && !testStretches(path, listing->masterHeader(), stretchesOf(places), error)))
        return HeaderRead::failed;
    places = {};
    // Disk images (rare) are read through a handle of their own, opened for the first one.
    std::unique_ptr<archive::PackrillArchive> handle;
    bool opened = false;
    tree = treeOf(
        items, *plan, withDates, [&](std::size_t i) -> std::optional<std::vector<std::uint8_t>> {
            if (!opened) {
                opened = true;
                handle = archive::PackrillArchive::openReadOnly(path);
                if (handle
                    && (!handle->readArchive() || !handle->readItems()
                        || handle->archiveItems().size() != items.size()))
                    handle.reset();
            }
            if (!handle)
                return std::nullopt;
            return handle->contentsOfDataForkForItem(handle->archiveItems()[i]);
        });
    return HeaderRead::done;
}

} // namespace

std::optional<ArchiveTree> readArchiveTree(
    const std::filesystem::path &path, Error *error, bool withDates, bool testData)
{
    std::optional<ArchiveTree> tree;
    switch (treeFromHeaders(path, withDates, testData, tree, error)) {
    case HeaderRead::done:
        return tree;
    case HeaderRead::failed:
        return std::nullopt;
    case HeaderRead::notForHeaders:
        break;
    }
    auto archive = archive::PackrillArchive::openReadOnly(path, error);
    if (!archive || !archive->readArchive(error) || !archive->readItems(error))
        return std::nullopt;
    const std::vector<core::PackrillArchiveItem> &items = archive->archiveItems();
    const auto plan = planOrFail(items, error);
    if (!plan)
        return std::nullopt;
    if (!testData)
        return treeOf(items, *plan, withDates,
            [&](std::size_t i) { return archive->contentsOfDataForkForItem(items[i]); });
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
        failRead(error, allRead ? "A record does not expand cleanly." : handleProblem);
        return std::nullopt;
    }
    return treeOf(items, *plan, withDates,
        [&](std::size_t i) { return archive->contentsOfDataForkForItem(items[i]); });
}

} // namespace quillane::document
