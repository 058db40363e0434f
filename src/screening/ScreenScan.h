#pragma once
// The history screens over a whole market, fast: each stock's day file is read straight into buffers
// kept per worker, only the closes a rule needs are adjusted for ex-rights events, and the long-term
// averages are built once for all dates of a month that share the same events. Rows are shared out in
// small chunks between the workers of a pool; a stop request ends every worker before its next stock, and the
// result then holds the hits of the rows before the first one left unscreened, in row order.
#include "platform/WorkerPool.h"
#include "screening/ScreenMarket.h"
#include "screening/ScreenRules.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace sorvik {

struct TScreenHit {
    int32_t Row = 0; // code-table row
    TScreenList List = TScreenList::None;
    int32_t Date = 0; // the screened date, YYYYMMDD
    bool operator==(const TScreenHit&) const = default;
};

struct TScreenResult {
    std::vector<TScreenHit> Hits; // row order; within a row, date order
    int32_t RowsScreened = 0;     // the rows before the first one left out
    bool Stopped = false;
};

// Shared between the caller and the workers of one scan.
struct TScreenProgress {
    std::atomic<bool> Stop{false};
    // Rows finished so far; called from the workers after each chunk, never concurrently with itself
    // for the same chunk, possibly from two threads at once.
    std::function<void(int32_t rowsDone)> OnRows;
};

class TScreenScan {
public:
    static constexpr int32_t kChunkRows = 32;

    // The pool's workers share the rows, the calling thread being one of them; by default the process-wide
    // pool that the market passes and the formula screens also use, so screens run one after another.
    explicit TScreenScan(const TScreenMarket& market, TWorkerPool& pool = TWorkerPool::Shared());

    // The oversold screen (weak false) or the weak-market screen (weak true) for an index change x < -5
    // over start .. end; each hit is dated end.
    TScreenResult Decline(int32_t start, int32_t end, float x, bool weak, TScreenProgress* progress = nullptr) const;
    // The long-term screen on each of dates (ascending).
    TScreenResult Long(const std::vector<int32_t>& dates, TScreenProgress* progress = nullptr) const;

private:
    class TWorker;
    template <typename Evaluate>
    TScreenResult Run(TScreenProgress* progress, Evaluate evaluate) const;

    const TScreenMarket& market_;
    TWorkerPool& pool_;
};

} // namespace sorvik
