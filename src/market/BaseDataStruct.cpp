/*
 * Computes the derived fields of stock and index snapshots from their raw fields, and resizes
 * history series. Every ratio checks its divisor and yields 0 when the divisor is zero or tiny.
 */
#include "market/BaseDataStruct.h"

#include "market/TimeUtils.h"

namespace sorvik {

void THistoryData::Resize(std::size_t n) {
    // All seven arrays are resized together, so they keep equal length.
    Dates.resize(n);
    Open.resize(n);
    High.resize(n);
    Low.resize(n);
    Close.resize(n);
    Volume.resize(n);
    Amount.resize(n);
}

void ComputeStockDerivedFields(TStockData& stock, float prevClose) {
    TStockNowRecord& n = stock.Now;
    n.PrevClose = prevClose;
    n.AvgPrice = n.Volume > 0.001f ? n.Amount / n.Volume : 0.0f;
    if (n.PrevClose > 0 && n.Last > 0) {
        n.Change = n.Last - n.PrevClose;
        n.ChangePct = n.Change / n.PrevClose * 100.0f;
    } else {
        n.Change = 0;
        n.ChangePct = 0;
    }
    n.OrderDiff = n.BidVolumeSum - n.AskVolumeSum;
    float s = n.BidVolumeSum + n.AskVolumeSum;
    // For example, bids of 300 and asks of 100 give a difference of 200 and a ratio of 200/400 =
    // 50 percent.
    n.OrderRatio = s > 0 ? n.OrderDiff / s * 100.0f : 0.0f;
    int32_t g = TTimeUtil::MinuteIndexOfTime(stock.LastTime);
    if (stock.AvgDailyVolume > 0.01f && g > 0)
        n.VolumeRatio = static_cast<float>(100.0 * n.Volume / 10000.0 * 241.0 / g / stock.AvgDailyVolume);
    else
        n.VolumeRatio = 0;
    n.Turnover = stock.TradableShares > 0.01f ? n.Volume / stock.TradableShares : 0.0f;
}

void ApplyLastVolume(TStockData& stock) {
    // Deals are oldest first, so back() is the newest one.
    stock.Now.LastVolume = stock.Deals.empty() ? 0.0f : stock.Deals.back().Volume;
}

void ComputeIndexDerivedFields(TIndexNowRecord& now) {
    if (now.PrevClose > 0 && now.Last > 0) {
        now.Change = now.Last - now.PrevClose;
        now.ChangePct = now.Change / now.PrevClose * 100.0f;
    } else {
        now.Change = 0;
        now.ChangePct = 0;
    }
}

} // namespace sorvik
