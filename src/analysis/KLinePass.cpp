/*
 * Recomputes every stock's K-line on the workers of a pool. The constructor gives each worker its
 * own K-lines: one, or four when MACD can run side by side. Each has an engine of its own and
 * takes its adjustment, period and indicator from the settings. Run hands stocks out in chunks,
 * and a worker loads up to a group's worth into its K-lines. When side by side, the K-lines skip
 * the indicator and SideBySide fills MACD's lines for the whole group at once, before any of its
 * stocks is visited.
 */
#include "analysis/KLinePass.h"

#include "analysis/Macd.h"
#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"

namespace sorvik {

TKLinePass::TKLinePass(const TTechParam& params, TWorkerPool& pool, TKLinePassSettings settings)
    : params_(params), pool_(pool), sideBySide_(settings.Indicator == "MACD" && MacdLanes() == kGroup) {
    workers_.resize(pool.Workers());
    for (TWorker& w : workers_) {
        for (std::size_t l = 0; l < (sideBySide_ ? kGroup : 1); ++l) {
            // The shared engine keeps the series it computes on: one per K-line.
            std::unique_ptr<TBaseKLine>& kline = w.KLines[l];
            // A separate engine per K-line, since the engine keeps the series it computes on; a
            // shared one would mix the stocks.
            kline = std::make_unique<TBaseKLine>(params, std::make_shared<TStaticTechCalcEngine>());
            kline->AdjustMode = settings.AdjustMode;
            kline->AdjustDate = settings.AdjustDate;
            kline->PeriodKind = settings.PeriodKind;
            kline->SetIndicator(settings.Indicator);
        }
    }
}

void TKLinePass::Run(std::size_t stocks, const TLoad& load, const TVisit& visit) {
    // The engine's reading of the store: the first three values of the record, no lines without them.
    const TTechParamData* record = sideBySide_ ? params_.FindParam("MACD") : nullptr;
    const bool known = record && record->ParamSet.size() >= 3;
    const std::array<int32_t, 3> periods =
        known ? std::array<int32_t, 3>{record->ParamSet[0].Value, record->ParamSet[1].Value,
                                       record->ParamSet[2].Value}
              : std::array<int32_t, 3>{};
    // Chunks of a few stocks: small enough that both cores finish together, large enough that taking
    // one costs nothing against computing it, and a whole number of groups.
    pool_.Run(stocks, 2 * kGroup, [&](std::size_t worker, std::size_t first, std::size_t last) {
        TWorker& w = workers_[worker];
        const std::size_t group = sideBySide_ ? kGroup : 1;
        std::size_t ids[kGroup];
        for (std::size_t i = first; i < last;) {
            std::size_t count = 0;
            // A stock whose load fails still advances i but takes no slot, so count can end below
            // group and ids keeps the stock numbers of the filled slots.
            for (; i < last && count < group; ++i) {
                if (!load(i, w.Series[count], w.Events)) continue;
                TBaseKLine& kline = *w.KLines[count];
                kline.SetEvents(w.Events);
                // With side by side the K-line skips its own indicator; SideBySide writes Techs[0]
                // right after.
                kline.TakeSeries(w.Series[count], !sideBySide_);
                ids[count++] = i;
            }
            if (sideBySide_) SideBySide(w, count, known ? periods.data() : nullptr);
            for (std::size_t l = 0; l < count; ++l) visit(ids[l], *w.KLines[l]);
        }
    });
}

void TKLinePass::SideBySide(TWorker& w, std::size_t count, const int32_t* periods) const {
    const int32_t shortP = periods ? periods[0] : 0, longP = periods ? periods[1] : 0,
                  signal = periods ? periods[2] : 0;
    TMacdSeries series[kGroup];
    std::size_t lanes = 0;
    for (std::size_t l = 0; l < count; ++l) {
        TBaseKLine& kline = *w.KLines[l];
        TBaseTech& tech = *kline.Techs[0];
        tech.Starts.clear();
        const std::size_t n = kline.Count();
        // A K-line with no bars, no MACD record or periods MacdRefused rejects ends with no lines
        // and takes no lane.
        if (n == 0 || !periods || MacdRefused(n, shortP, longP, signal)) {
            tech.Lines.clear();
            continue;
        }
        tech.Lines.resize(3);
        for (PFloatArray& line : tech.Lines) line.resize(n);
        series[lanes++] = {kline.Shown.Close.data(), n, tech.Lines[0].data(), tech.Lines[1].data(),
                           tech.Lines[2].data()};
    }
    MacdLinesSideBySide(std::span<const TMacdSeries>(series, lanes), shortP, longP, signal);
}

} // namespace sorvik
