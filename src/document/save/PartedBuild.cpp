// SPDX-License-Identifier: Apache-2.0
#include "document/save/PartedBuild.h"

#include "archive/ArchiveJoin.h"
#include "archive/PackrillArchive.h"
#include "document/WorkArea.h"
#include "document/save/PreparedRecord.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quillane::document::save {

namespace {

// At most this many threads write parts (the machine is shared with other work), and a part
// holds at least this much contents: a smaller one costs more in its archive than it saves.
constexpr unsigned kMaxWriters = 8;
constexpr std::uint64_t kLeastPartBytes = 256 << 10;

struct Part {
    std::size_t begin = 0, end = 0; // plan entries
    std::filesystem::path path;
    // Made before any writer starts (see buildInParts), closed by its writer.
    std::unique_ptr<archive::PackrillArchive> archive;
    AddedRecords added;
    std::string failure; // of the part's archive itself
};

bool cancelled(const std::atomic<bool> *flag)
{
    return flag && flag->load();
}

// The entries cut into `count` stretches (count at most their number) of about equal
// contents, none empty, each written in a file of the folder.
std::vector<Part> cutIntoParts(
    const SavePlan &plan, std::size_t count, const std::filesystem::path &folder)
{
    const std::size_t entries = plan.entries.size();
    const auto weight = [&](std::size_t i) {
        return plan.entries[i].size + 1; // an empty file costs a record too
    };
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < entries; ++i)
        total += weight(i);
    std::vector<Part> parts;
    std::uint64_t sum = 0;
    std::size_t begin = 0;
    for (std::size_t k = 0; k < count && begin < entries; ++k) {
        const std::uint64_t goal = total * (k + 1) / count;
        // At least one entry, and one left for each later part; the last takes the rest.
        const std::size_t latest = k + 1 == count ? entries : entries - (count - k - 1);
        std::size_t end = begin;
        do
            sum += weight(end++);
        while (end < latest && (sum < goal || k + 1 == count));
        Part part;
        part.begin = begin;
        part.end = end;
        part.path = folder / ("part" + std::to_string(k) + ".shk");
        parts.push_back(std::move(part));
        begin = end;
    }
    return parts;
}

// Closes the parts' archives and removes their work folder, however the build ends.
class PartFiles {
public:
    PartFiles(std::vector<Part> &parts, std::filesystem::path folder)
        : parts_(parts)
        , folder_(std::move(folder))
    {
    }
    ~PartFiles()
    {
        for (Part &part : parts_) {
            if (part.archive)
                part.archive->discardPendingChanges();
            part.archive.reset();
        }
        WorkArea::removeWorkDirectory(folder_);
    }
    PartFiles(const PartFiles &) = delete;
    PartFiles &operator=(const PartFiles &) = delete;

private:
    std::vector<Part> &parts_;
    std::filesystem::path folder_;
};

// Counts shared by the writers, read by the thread that reports progress.
struct Progress {
    std::atomic<std::size_t> read { 0 };
    std::atomic<std::size_t> stored { 0 };
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t writersDone = 0;
};

// One part: its files read and added in order, the archive flushed and closed. Nothing is
// written when a file could not be added (the save fails) or the save was cancelled.
void writePart(SavePlan &plan, Part &part, const std::atomic<bool> *cancel, Progress &progress)
{
    archive::PackrillArchive &archive = *part.archive;
    archive.setFlushProgress([&progress] { ++progress.stored; });
    for (std::size_t i = part.begin; i < part.end; ++i) {
        if (cancelled(cancel))
            break;
        PreparedRecord record = prepare(plan.entries[i]);
        addPreparedRecord(archive, i, plan.entries[i], record, part.added);
        ++progress.read;
    }
    Error error;
    if (cancelled(cancel) || !part.added.failures.empty() || part.added.order.empty())
        archive.discardPendingChanges();
    else if (!archive.flush(&error) && !cancelled(cancel))
        part.failure = error.message().empty() ? "the library could not write it" : error.message();
    part.archive.reset();
}

// The parts' archives, made here on the calling thread: the writers then make no file of a
// new name (NufxLib writes each straight into its file).
bool makePartArchives(const SavePlan &plan, std::vector<Part> &parts,
    const std::atomic<bool> *cancel, std::string *why)
{
    for (Part &part : parts) {
        Error error;
        part.archive = archive::PackrillArchive::createInOneFile(part.path, &error);
        if (!part.archive || !part.archive->setCompression(plan.compressionFormat, &error)) {
            *why = error.message();
            return false;
        }
        part.archive->setAbortFlag(cancel);
    }
    return true;
}

} // namespace

std::size_t partsForRebuild(const SavePlan &plan)
{
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 2 || plan.entries.size() < 2)
        return 1;
    std::uint64_t total = 0;
    for (const SaveEntry &entry : plan.entries) {
        if (entry.keptOrdinal)
            return 1; // what is kept is copied by NufxLib from the old archive
        total += entry.size;
    }
    const std::uint64_t byContents = total / kLeastPartBytes;
    const std::uint64_t writers = std::min<std::uint64_t>(cores, kMaxWriters);
    // Twice the writers, so that a part that compresses slowly does not hold up the others.
    return std::size_t(std::max<std::uint64_t>(
        1, std::min<std::uint64_t>({ 2 * writers, byContents, plan.entries.size() })));
}

PartsOutcome buildInParts(SavePlan &plan, const std::filesystem::path &archive,
    const std::filesystem::path &folder, std::size_t parts,
    const std::optional<std::array<std::uint8_t, 8>> &creationDate, const std::atomic<bool> *cancel,
    const std::function<void(std::size_t done, std::size_t total)> &progress, AddedRecords &added,
    std::string *why)
{
    std::vector<Part> cut = cutIntoParts(plan, parts, folder);
    const PartFiles files(cut, folder);
    if (!makePartArchives(plan, cut, cancel, why))
        return PartsOutcome::Failed;
    Progress counts;
    std::atomic<std::size_t> next { 0 };
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < cut.size();)
            writePart(plan, cut[i], cancel, counts);
        std::lock_guard lock(counts.mutex);
        ++counts.writersDone;
        counts.finished.notify_all();
    };
    const std::size_t writers
        = std::min<std::size_t>({ cut.size(), std::thread::hardware_concurrency(), kMaxWriters });
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < writers; ++t)
        threads.emplace_back(work);
    // Half the progress for reading the files, half for the threads written.
    const std::size_t entries = plan.entries.size();
    {
        std::unique_lock lock(counts.mutex);
        while (!counts.finished.wait_for(
            lock, std::chrono::milliseconds(50), [&] { return counts.writersDone == writers; })) {
            if (progress) {
                lock.unlock();
                progress(counts.read.load(), 2 * entries);
                lock.lock();
            }
        }
    }
    for (auto &thread : threads)
        thread.join();
    if (progress)
        progress(entries + std::min(counts.stored.load(), entries), 2 * entries);

    std::vector<archive::ArchivePart> written;
    for (Part &part : cut) {
        if (!part.failure.empty() && why->empty())
            *why = part.failure;
        if (!part.added.order.empty())
            written.push_back({ part.path, std::uint32_t(part.added.order.size()) });
        added.append(std::move(part.added));
    }
    if (cancelled(cancel))
        return PartsOutcome::Cancelled;
    if (!why->empty() || !added.failures.empty())
        return PartsOutcome::Failed;
    if (written.empty())
        return PartsOutcome::Built; // no records: the caller refuses to save that
    if (!archive::joinArchiveParts(written, archive, creationDate, why)) {
        *why = "The new archive could not be put together: " + *why;
        return PartsOutcome::Failed;
    }
    return PartsOutcome::Built;
}

} // namespace quillane::document::save
