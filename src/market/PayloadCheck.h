#pragma once
// Plausibility checks of decoded server payloads, run before they replace what the client holds and
// caches: a payload of the right length can still carry nonsense.
#include "market/BaseDataStruct.h"

#include <cstdint>

namespace sorvik {

class TPayloadCheck {
public:
    // HHMMSS of a valid clock time between 09:00:00 and 15:30:00 (the trading day with its auctions and
    // the closing work), or 0 before the first trade.
    static bool PlausibleTime(int32_t hhmmss);
    // Every price, volume and amount finite and not negative.
    static bool PlausibleMinutes(const TMinutePoint (&minutes)[kMinutesPerDay]);
    static bool PlausibleSnapshot(const TStockNowRecord& now);
    static bool PlausibleSnapshot(const TIndexNowRecord& now);
    // A deal inside the trading day (the sell flag allowed), at a finite price and volume not below 0; the
    // empty deal of an unused slot passes.
    static bool PlausibleDeal(const TStockDeal& deal);
    // No more deals than a day can hold, each plausible.
    static bool PlausibleDeals(const TStockDealData& deals);
};

} // namespace sorvik
