#include "analysis/KLinePass.h"

#include "analysis/TechEngine.h"

namespace sorvik {

TKLinePass::TKLinePass(const TTechParam& params, TWorkerPool& pool, TKLinePassSettings settings)
    : pool_(pool) {
    workers_.resize(pool.Workers());
    for (TWorker& w : workers_) {
        // The shared engine keeps the series it computes on: one per worker.
        w.KLine = std::make_unique<TBaseKLine>(params, std::make_shared<TStaticTechCalcEngine>());
        w.KLine->AdjustMode = settings.AdjustMode;
        w.KLine->AdjustDate = settings.AdjustDate;
        w.KLine->PeriodKind = settings.PeriodKind;
        w.KLine->SetIndicator(settings.Indicator);
    }
}

void TKLinePass::Run(std::size_t stocks, const TLoad& load, const TVisit& visit) {
    // Chunks of a few stocks: small enough that both cores finish together, large enough that taking
    // one costs nothing against computing it.
    pool_.Run(stocks, 8, [&](std::size_t worker, std::size_t first, std::size_t last) {
        TWorker& w = workers_[worker];
        for (std::size_t i = first; i < last; ++i) {
            if (!load(i, w.Series, w.Events)) continue;
            w.KLine->SetEvents(w.Events);
            w.KLine->SetSeries(w.Series);
            visit(i, *w.KLine);
        }
    });
}

} // namespace sorvik
