#pragma once
// The per-price summary of a stock's deals, as the deal window lists it.
#include "market/BaseDataStruct.h"

namespace sorvik {

// One row per traded price, in the order the prices first traded: total, buy and sell volume, and the
// row's share of the busiest price's volume in whole percent (100 for the busiest, 0 for all when every
// volume is zero). Prices match only when exactly equal as 32-bit floats. into is cleared and reused.
void BuildPriceTable(const TStockDealData& deals, TStockDealPriceData& into);

} // namespace sorvik
