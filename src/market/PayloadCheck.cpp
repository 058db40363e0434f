/*
 * Rejects decoded snapshots, minute arrays and deal lists holding values that cannot be real:
 * non-finite or negative numbers, clock times outside the trading window, or more deals than the
 * payload limit allows. Each check returns at the first bad value.
 */
#include "market/PayloadCheck.h"

#include "market/PayloadLimits.h"

#include <cmath>
#include <initializer_list>

namespace sorvik {
namespace {

bool Sound(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v) || v < 0) return false;
    return true;
}

} // namespace

bool TPayloadCheck::PlausibleTime(int32_t hhmmss) {
    // Zero passes before the window test, which alone would reject it.
    if (hhmmss == 0) return true;
    const int32_t minutes = hhmmss / 100 % 100;
    const int32_t seconds = hhmmss % 100;
    // For example 93060 fails on seconds 60, and 153001 fails the upper bound.
    return hhmmss >= 90000 && hhmmss <= 153000 && minutes < 60 && seconds < 60;
}

bool TPayloadCheck::PlausibleMinutes(const TMinutePoint (&minutes)[kMinutesPerDay]) {
    for (const TMinutePoint& m : minutes)
        if (!Sound({m.Price, m.Volume, m.Amount})) return false;
    return true;
}

bool TPayloadCheck::PlausibleSnapshot(const TStockNowRecord& now) {
    return Sound({now.Last, now.PrevClose, now.Open, now.High, now.Low, now.Volume, now.Amount});
}

bool TPayloadCheck::PlausibleSnapshot(const TIndexNowRecord& now) {
    return Sound({now.Last, now.PrevClose, now.Open, now.High, now.Low});
}

bool TPayloadCheck::PlausibleDeal(const TStockDeal& deal) {
    return deal.Time >= 0 && deal.Time < 2000000 && PlausibleTime(DealTimeOfDay(deal)) &&
           Sound({deal.Price, deal.Volume});
}

bool TPayloadCheck::PlausibleDeals(const TStockDealData& deals) {
    if (deals.size() > TPayloadLimits::kMaxDealsPerDay) return false;
    for (const TStockDeal& deal : deals)
        if (!PlausibleDeal(deal)) return false;
    return true;
}

} // namespace sorvik
