#pragma once
// Screening the market with a user formula: a stock is a hit when the formula's last output is non-zero,
// and past its warm-up, on the bar of the screened date. Each stock's day file is read into buffers kept
// per worker, and only the newest bars the formula needs (its reach) up to that bar are decoded and run.
// Rows are shared out in chunks between the workers of a pool; a stop request ends every worker before
// its next stock, and the result then holds the hits of the rows before the first one left unscreened.
#include "formula/Formula.h"
#include "screening/ScreenMarket.h"
#include "screening/ScreenScan.h"

#include <cstdint>
#include <vector>

namespace sorvik {

class TWorkerPool;

class TFormulaScreen {
public:
    static constexpr std::size_t kChunkRows = 32;

    TFormulaScreen(const TScreenMarket& market, TWorkerPool& pool);

    // Screens the A shares of the market (only those whose code is in codes, when codes is given) with
    // formula's default parameters on date (YYYYMMDD; 0: each stock's last bar). A stock without a bar
    // on date is no hit. Hits belong to no list (TScreenList::None) and carry the date of their bar.
    TScreenResult Run(const TFormula& formula, int32_t date, const std::vector<int32_t>* codes = nullptr,
                             TScreenProgress* progress = nullptr) const;

    // Whether formula's last output is a condition: over a varied probe series (rises, falls, flat
    // stretches, volume bursts) every value it gives past its warm-up is 0 or 1.
    static bool EndsInCondition(const TFormula& formula);

private:
    const TScreenMarket& market_;
    TWorkerPool& pool_;
};

} // namespace sorvik
