#pragma once
// A pass over a whole market: every stock's K-line series recomputed (adjustment, period, averages and
// indicator) on all workers of a pool. Each worker keeps one K-line with an indicator engine of its own,
// so the series are recomputed side by side with the arithmetic of a single K-line.
#include "analysis/KLine.h"
#include "platform/WorkerPool.h"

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
    // Stock i's series and events: false leaves the stock out.
    using TLoad = std::function<bool(std::size_t i, THistoryData& series, TQuanData& events)>;
    // Reads stock i's recomputed K-line; called on the worker that computed it, for different stocks at
    // the same time from different workers.
    using TVisit = std::function<void(std::size_t i, const TBaseKLine& kline)>;

    // The store is read by every worker during a run and must not change while one lasts.
    TKLinePass(const TTechParam& params, TWorkerPool& pool, TKLinePassSettings settings = {});

    void Run(std::size_t stocks, const TLoad& load, const TVisit& visit);

private:
    struct TWorker {
        std::unique_ptr<TBaseKLine> KLine;
        THistoryData Series;
        TQuanData Events;
    };

    TWorkerPool& pool_;
    std::vector<TWorker> workers_;
};

} // namespace sorvik
