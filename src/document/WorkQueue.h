// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quillane::document {

// Jobs run on a few worker threads, in the order they were pushed, while the pusher goes on.
// At most maxQueuedBytes of jobs (a single larger job is let through alone) and at most
// maxQueuedJobs jobs wait at a time: push() waits for room. The bytes of a job are given back once
// it has run. Opening writes mirror files through one; saving reads them ahead of the archive
// through another.
template<typename Job> class WorkQueue {
public:
    WorkQueue(unsigned threads, std::size_t maxQueuedBytes, std::function<void(Job &)> run,
        std::size_t maxQueuedJobs = SIZE_MAX)
        : run_(std::move(run))
        , maxQueuedBytes_(maxQueuedBytes)
        , maxQueuedJobs_(maxQueuedJobs)
    {
        threads = std::max(threads, 1u);
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] { work(); });
    }
    ~WorkQueue() { finish(); }
    WorkQueue(const WorkQueue &) = delete;
    WorkQueue &operator=(const WorkQueue &) = delete;

    void push(Job job, std::size_t bytes)
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] {
            return cancelled_
                || (queue_.size() < maxQueuedJobs_
                    && (heldBytes_ == 0 || heldBytes_ + bytes <= maxQueuedBytes_));
        });
        if (cancelled_)
            return;
        heldBytes_ += bytes;
        queue_.emplace_back(std::move(job), bytes);
        ready_.notify_one();
    }

    // Runs what is queued and stops the threads; nothing may be pushed afterwards.
    void finish()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        ready_.notify_all();
        for (auto &thread : threads_)
            thread.join();
        threads_.clear();
    }

    // Drops the jobs that have not started; those running finish. push() returns at once.
    void cancel()
    {
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
            for (const auto &[job, bytes] : queue_)
                heldBytes_ -= bytes;
            queue_.clear();
        }
        room_.notify_all();
        finish();
    }

    // Worker threads for work that is mostly file-system calls: a few, never more than the
    // machine has cores.
    static unsigned threadsFor(unsigned most)
    {
        return std::clamp(std::thread::hardware_concurrency(), 1u, most);
    }

private:
    void work()
    {
        for (;;) {
            std::pair<Job, std::size_t> next;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return closing_ || cancelled_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            run_(next.first);
            {
                std::lock_guard lock(mutex_);
                heldBytes_ -= next.second;
            }
            room_.notify_all();
        }
    }

    std::function<void(Job &)> run_;
    const std::size_t maxQueuedBytes_;
    const std::size_t maxQueuedJobs_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<std::pair<Job, std::size_t>> queue_;
    std::size_t heldBytes_ = 0;
    bool closing_ = false;
    bool cancelled_ = false;
    std::vector<std::thread> threads_;
};

} // namespace quillane::document
