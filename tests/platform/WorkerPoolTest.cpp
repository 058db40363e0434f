#include "platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace sorvik {
namespace {

// Every item handled exactly once, in chunks no larger than asked, by workers the pool names, over
// several runs of one pool (its threads sleep and wake between them).
TEST(WorkerPool, EveryItemOnceOverRepeatedRuns) {
    struct Case {
        std::size_t workers, count, chunk;
    };
    for (const Case c : {Case{1, 10, 3}, Case{2, 1, 8}, Case{2, 1000, 7}, Case{3, 64, 0}, Case{4, 5, 100}}) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.count << " items by " << c.chunk);
        TWorkerPool pool(c.workers);
        ASSERT_EQ(pool.Workers(), c.workers);
        for (int run = 0; run < 3; ++run) {
            std::vector<std::atomic<int>> seen(c.count);
            std::atomic<bool> badWorker{false}, badChunk{false};
            pool.Run(c.count, c.chunk, [&](std::size_t worker, std::size_t first, std::size_t last) {
                if (worker >= c.workers) badWorker = true;
                if (last <= first || last - first > std::max<std::size_t>(c.chunk, 1)) badChunk = true;
                for (std::size_t i = first; i < last; ++i) ++seen[i];
            });
            EXPECT_FALSE(badWorker);
            EXPECT_FALSE(badChunk);
            for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(seen[i], 1) << "item " << i;
        }
    }
}

TEST(WorkerPool, NothingToDoCallsNothing) {
    TWorkerPool pool(2);
    bool called = false;
    pool.Run(0, 4, [&](std::size_t, std::size_t, std::size_t) { called = true; });
    EXPECT_FALSE(called);
}

// A failing chunk ends the run with its exception; the pool then serves the next run whole.
TEST(WorkerPool, AFailureReachesTheCallerAndThePoolStaysUsable) {
    TWorkerPool pool(2);
    EXPECT_THROW(pool.Run(100, 1,
                          [](std::size_t, std::size_t first, std::size_t) {
                              if (first == 37) throw std::runtime_error("bad item");
                          }),
                 std::runtime_error);
    std::atomic<std::size_t> done{0};
    pool.Run(100, 1, [&](std::size_t, std::size_t first, std::size_t last) { done += last - first; });
    EXPECT_EQ(done, 100u);
}

// Both workers take part when there is enough to share: the body waits until it has seen the other one.
TEST(WorkerPool, TheCallerAndThePoolThreadWorkTogether) {
    TWorkerPool pool(2);
    std::atomic<int> arrived{0};
    std::vector<int> byWorker(2, 0);
    pool.Run(2, 1, [&](std::size_t worker, std::size_t, std::size_t) {
        ++arrived;
        while (arrived < 2) std::this_thread::yield();
        byWorker[worker] = 1;
    });
    EXPECT_EQ(byWorker, (std::vector<int>{1, 1}));
}

} // namespace
} // namespace sorvik
