/*
 * Splits one run of items among the calling thread, as worker 0, and the pool's jthreads. Run
 * publishes the job under state_ and bumps generation_, which wakes Serve in each thread. Every
 * participant then draws chunks in Work until the counter reaches count_ or a failure is recorded.
 * busy_ counts the pool threads still inside Work, and Run returns only when it drops to 0.
 * Example: count 10, chunk 4 gives [0,4), [4,8) and [8,10).
 */
#include "platform/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace sorvik {

TWorkerPool::TWorkerPool(std::size_t workers) {
    // hardware_concurrency may report 0, so at least one worker remains.
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    // One thread fewer than workers, because the caller is worker 0; workers 4 starts threads 1, 2
    // and 3.
    threads_.reserve(workers - 1);
    for (std::size_t k = 1; k < workers; ++k) threads_.emplace_back([this, k] { Serve(k); });
}

TWorkerPool::~TWorkerPool() {
    {
        std::lock_guard lock(state_);
        // Set under the lock so that a Serve waiting on wake_ cannot miss it between its check and
        // its sleep.
        stop_ = true;
    }
    wake_.notify_all();
    // Each jthread's destructor joins, so the pool is destroyed only after every Serve loop has
    // returned.
    threads_.clear(); // joins
}

TWorkerPool& TWorkerPool::Shared() {
    // A function-local static is initialised once, even when threads race on the first call.
    static TWorkerPool pool;
    return pool;
}

void TWorkerPool::Run(std::size_t count, std::size_t chunk, const TBody& body) {
    if (count == 0) return;
    std::lock_guard running(run_);
    {
        std::lock_guard lock(state_);
        body_ = &body;
        count_ = count;
        chunk_ = std::max<std::size_t>(chunk, 1);
        next_ = 0;
        failure_ = nullptr;
        // Only the pool threads are counted; the caller runs Work directly and needs no signal.
        busy_ = threads_.size();
        // A new generation is what tells each sleeping Serve that this run has not been taken yet.
        ++generation_;
    }
    wake_.notify_all();
    Work(0);
    std::unique_lock lock(state_);
    done_.wait(lock, [this] { return busy_ == 0; });
    body_ = nullptr;
    // exchange leaves failure_ null for the next run before the exception leaves Run.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TWorkerPool::Serve(std::size_t worker) {
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(state_);
            // stop_ wins over a pending generation, so a thread never starts a run while the pool
            // is shutting down.
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
        }
        Work(worker);
        std::lock_guard lock(state_);
        // Only Run waits on done_, so notifying one waiter is enough.
        if (--busy_ == 0) done_.notify_one();
    }
}

void TWorkerPool::Work(std::size_t worker) {
    for (;;) {
        std::size_t first, last;
        {
            std::lock_guard lock(state_);
            // After a failure nobody takes another chunk.
            if (next_ >= count_ || failure_) return;
            first = next_;
            // min clips the last chunk: with count 10 and chunk 4, the third chunk ends at 10, not
            // 12.
            last = std::min(count_, first + chunk_);
            next_ = last;
        }
        try {
            (*body_)(worker, first, last);
        } catch (...) {
            std::lock_guard lock(state_);
            if (!failure_) failure_ = std::current_exception();
        }
    }
}

} // namespace sorvik
