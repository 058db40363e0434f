/*
 * Folds a deal list into one row per distinct price, summing buy, sell and total volume, then
 * scales each row's total against the largest total.
 */
#include "market/DealPriceTable.h"

#include <algorithm>

namespace sorvik {

void BuildPriceTable(const TStockDealData& deals, TStockDealPriceData& into) {
    into.clear();
    for (const TStockDeal& deal : deals) {
        const bool sell = DealIsSell(deal);
        // A day holds a few dozen prices, so a linear scan beats any keyed lookup here.
        auto row = std::find_if(into.begin(), into.end(),
                                [&deal](const TDealPriceRow& r) { return r.Price == deal.Price; });
        if (row == into.end()) {
            into.push_back(
                {deal.Price, sell ? 0.0f : deal.Volume, sell ? deal.Volume : 0.0f, deal.Volume, 0});
            continue;
        }
        (sell ? row->SellVolume : row->BuyVolume) += deal.Volume;
        row->TotalVolume += deal.Volume;
    }
    float busiest = 0;
    for (const TDealPriceRow& row : into) busiest = std::max(busiest, row.TotalVolume);
    // With every total zero, each row keeps MaxSharePct 0 and the division is skipped.
    if (busiest == 0) return;
    for (TDealPriceRow& row : into)
        row.MaxSharePct = static_cast<int32_t>(static_cast<double>(row.TotalVolume) / busiest * 100.0);
}

} // namespace sorvik
