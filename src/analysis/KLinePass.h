#pragma once
// A pass over a whole market: every stock's K-line series recomputed (adjustment, period, averages and
// indicator) on all workers of a pool. Each worker keeps K-lines of its own, and MACD, whose exponential
// averages wait on the bar before, runs for four stocks at a time side by side in vector lanes where the
// processor has them; every stock gets the arithmetic of a single K-line.
#include "analysis/KLine.h"
#include "platform/WorkerPool.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvik {

class TTechParam;

// How every K-line of a pass is set up.
struct TKLinePassSettings {
    uint8_t AdjustMode = 0;
    int32_t AdjustDate = 0;
    uint8_t PeriodKind = TBaseKLine::kDay;
    std::string Indicator = "MACD";
};

class TKLinePass {
public:
    // Stock i's series and events: false leaves the stock out. The series handed in may hold another
    // stock's bars from before; the loader replaces them.
    using TLoad = std::function<bool(std::size_t i, THistoryData& series, TQuanData& events)>;
    // Reads stock i's recomputed K-line; called on the worker that computed it, for different stocks at
    // the same time from different workers.
    using TVisit = std::function<void(std::size_t i, const TBaseKLine& kline)>;

    // The store is read by every worker during a run and must not change while one lasts.
    TKLinePass(const TTechParam& params, TWorkerPool& pool, TKLinePassSettings settings = {});

    void Run(std::size_t stocks, const TLoad& load, const TVisit& visit);

private:
    static constexpr std::size_t kGroup = 4;
    struct TWorker {
        std::array<std::unique_ptr<TBaseKLine>, kGroup> KLines; // the first only, unless side by side
        std::array<THistoryData, kGroup> Series;
        TQuanData Events;
    };

    // MACD's lines of the first count K-lines of w, side by side; periods (short, long, signal) is null
    // when the store has no such record.
    void SideBySide(TWorker& w, std::size_t count, const int32_t* periods) const;

    const TTechParam& params_;
    TWorkerPool& pool_;
    bool sideBySide_;
    std::vector<TWorker> workers_;
};

} // namespace sorvik
