#pragma once
// A small pool of worker threads for passes over a whole market: the calling thread and the pool's threads
// share the items of one run in chunks taken from a common counter, and the run returns once every item is
// done. One run at a time; a second caller waits for the first run to end. The threads sleep between runs.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvik {

class TWorkerPool {
public:
    // body(worker, first, last) handles items first .. last-1; worker is 0 for the calling thread and
    // 1 .. Workers()-1 for the pool's threads, so a caller can keep one set of buffers per worker.
    using TBody = std::function<void(std::size_t worker, std::size_t first, std::size_t last)>;

    // workers counts the calling thread: 1 runs everything on the caller, 0 takes one per core.
    explicit TWorkerPool(std::size_t workers = 0);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    std::size_t Workers() const { return threads_.size() + 1; }

    // Items 0 .. count-1 in chunks of chunk (at least 1). The first exception a body throws is rethrown
    // here after every worker has stopped taking chunks.
    void Run(std::size_t count, std::size_t chunk, const TBody& body);

    // The process-wide pool, one worker per core, created on the first call.
    static TWorkerPool& Shared();

private:
    void Serve(std::size_t worker);
    void Work(std::size_t worker);

    std::mutex run_; // one run at a time
    std::mutex state_;
    std::condition_variable wake_, done_;
    std::vector<std::jthread> threads_;
    // The current run, guarded by state_ except the chunk counter, which the workers take under it too
    // (a chunk is large against the cost of the lock).
    const TBody* body_ = nullptr;
    std::size_t count_ = 0, chunk_ = 1, next_ = 0;
    std::size_t generation_ = 0, busy_ = 0;
    std::exception_ptr failure_;
    bool stop_ = false;
};

} // namespace sorvik
