// SPDX-License-Identifier: Apache-2.0
#include "document/RecordWorkers.h"

#include "archive/PackrillArchive.h"
#include "document/OpenState.h"
#include "platform/UsableCores.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace quillane::document {

namespace {

// What a record costs besides its bytes: a file made, its attributes, a header walked.
constexpr std::uint64_t kRecordWeight = 4096;
// Below this much work per extra handle, another handle costs more than it saves.
constexpr std::uint64_t kWeightPerHandle = 2 * 1024 * 1024;
// Every handle keeps every record header (about 350 bytes each): at most this many headers
// in memory across the handles.
constexpr std::uint64_t kMostHeadersHeld = 400000;
// Limits the computed count only; a count forced through the environment may reach 64.
constexpr unsigned kMostHandles = 8;

std::uint64_t weightOf(const core::PackrillArchiveItem &item)
{
    return kRecordWeight + item.dataForkCompressedSize + item.resourceForkCompressedSize
        + item.diskCompressedSize;
}

} // namespace

unsigned RecordWorkers::handlesFor(const std::vector<core::PackrillArchiveItem> &items)
{
    // A forced count skips the limits below, the number of records included, so some slices may
    // come out empty. Text that is no number reads as 0 and is raised to 1.
    if (const char *forced = std::getenv("QUILLANE_OPEN_HANDLES"); forced && *forced)
        return std::clamp(std::atoi(forced), 1, 64);
    std::uint64_t weight = 0;
    for (const auto &item : items)
        weight += weightOf(item);
    // Eight handles on one allowed CPU only take turns reading every header again.
    const unsigned cores = platform::usableCores();
    std::uint64_t count = std::min<std::uint64_t>(cores, kMostHandles);
    // Rounds down: 11 MiB of weight allows 5 handles, and less than 2 MiB still allows one.
    count = std::min<std::uint64_t>(count, std::max<std::uint64_t>(1, weight / kWeightPerHandle));
    // For 100000 records this allows 4 handles; above 400000 the quotient is 0 and is raised to 1.
    count = std::min<std::uint64_t>(count,
        std::max<std::uint64_t>(1, kMostHeadersHeld / std::max<std::size_t>(items.size(), 1)));
    count = std::min<std::uint64_t>(count, std::max<std::size_t>(items.size(), 1));
    return static_cast<unsigned>(count);
}

std::vector<std::size_t> RecordWorkers::slices(
    const std::vector<core::PackrillArchiveItem> &items, unsigned count)
{
    count = std::max(count, 1u);
    std::uint64_t total = 0;
    for (const auto &item : items)
        total += weightOf(item);
    std::vector<std::size_t> bounds { 0 };
    std::uint64_t done = 0;
    std::size_t i = 0;
    for (unsigned s = 1; s < count; ++s) {
        const std::uint64_t goal = total * s / count;
        // A record joins the slice its midpoint falls in. Weights 30, 10 and 10 in two slices give
        // a goal of 25: the first midpoint, 15, is below it and the second, 35, is not, so the
        // bounds are 0, 1, 3.
        while (i < items.size() && done + weightOf(items[i]) / 2 < goal)
            done += weightOf(items[i++]);
        bounds.push_back(std::max(i, bounds.back()));
    }
    bounds.push_back(items.size());
    return bounds;
}

// The first slice runs on the calling thread and the others on their own, so work must allow
// concurrent calls. A false from work ends only its own slice.
bool RecordWorkers::run(archive::PackrillArchive &first,
    const std::vector<core::PackrillArchiveItem> &items, const Work &work, std::string *problem,
    const std::function<bool()> &before)
{
    const unsigned count = handlesFor(items);
    const std::vector<std::size_t> bounds = slices(items, count);
    const auto stamp = targetStamp(first.pathName());
    std::mutex mutex;
    std::string failure;
    std::promise<bool> beforeDone;
    // Shared because each waiting thread calls get(), which a plain future permits only once.
    const std::shared_future<bool> go = beforeDone.get_future().share();

    const auto runSlice
        = [&](archive::PackrillArchive &handle, std::size_t begin, std::size_t end, bool own) {
              const auto &indexes = handle.recordIndexes();
              for (std::size_t position = begin; position < end; ++position) {
                  if (!own) {
                      // The item is copied because its index and owner belong to the first handle;
                      // the same position in this handle's index list names the same record.
                      core::PackrillArchiveItem item = items[position];
                      item.recordIndex = indexes[position];
                      item.owner = &handle;
                      if (!work(handle, item, position))
                          return;
                  } else if (!work(handle, items[position], position)) {
                      return;
                  }
              }
          };
    std::vector<std::thread> threads;
    for (unsigned s = 1; s < count; ++s) {
        if (bounds[s] == bounds[s + 1])
            continue;
        // The slice number is captured by value since the loop goes on changing it; the rest are
        // references to locals, so the threads must be joined before those go.
        threads.emplace_back([&, s] {
            Error error;
            auto handle = archive::PackrillArchive::openReadOnly(first.pathName(), &error);
            const bool same = handle && handle->readArchive(&error)
                && handle->recordIndexes().size() == items.size() && stamp
                && targetStamp(first.pathName()) == stamp;
            if (!same) {
                std::lock_guard lock(mutex);
                if (failure.empty())
                    failure = "the archive could not be read a second time at once ("
                        + (error.description.empty() ? std::string("it changed meanwhile")
                                                     : error.message())
                        + ")";
                return;
            }
            // Blocks until the calling thread has the answer of before; the headers are already
            // read by then.
            if (go.get())
                runSlice(*handle, bounds[s], bounds[s + 1], false);
        });
    }
    const auto joinAll = [&] {
        for (auto &thread : threads)
            thread.join();
    };
    bool proceed = true;
    try {
        proceed = !before || before();
    } catch (...) {
        // Without an answer the threads waiting in get() would never wake and the join would hang.
        beforeDone.set_value(false);
        joinAll();
        throw;
    }
    beforeDone.set_value(proceed);
    if (proceed)
        runSlice(first, bounds[0], bounds[1], true);
    // Once the threads have ended, failure can be read without the mutex.
    joinAll();
    // A stop asked for by before is no failure, so a handle that could not be opened goes
    // unreported here.
    if (!proceed)
        return true;
    if (!failure.empty()) {
        if (problem)
            *problem = failure;
        return false;
    }
    return true;
}

} // namespace quillane::document
