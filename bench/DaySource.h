/*
 * Serves one fixed synthetic stock and its index to the chart code through the market-source
 * overrides. The constructor builds everything once: a 2500-bar day history from a linear
 * congruential generator, a snapshot scaled from the last close, 200 minutes and 40 deals, and an
 * index that shares the stock's history. GetStock and GetIndex ignore both code arguments and
 * assign the stored records to the caller's. Generation returns 1 for any code.
 */
#pragma once
// A synthetic market for the chart benchmarks: one stock with a 2500-day series, a trading day's snapshot,
// minutes and deals, and its market index with the same series.
#include "datacenter/MarketSource.h"
#include "market/BaseDataStruct.h"
#include "platform/GbkText.h"

#include <algorithm>
#include <cstdint>

namespace bench {

class DaySource : public sorvik::TMarketSource {
public:
    DaySource() {
        using namespace sorvik;
        stock_.Code = 600000;
        stock_.Kind = 10;
        stock_.TradableShares = 1e9f;
        SetField(stock_.Name, sizeof stock_.Name, Utf8ToGbk("浦发银行"));
        const std::size_t n = 2500;
        stock_.History.Resize(n);
        THistoryData& h = stock_.History;
        float price = 10;
        unsigned r = 7;
        int y = 2014, m = 1, d = 1;
        for (std::size_t i = 0; i < n; ++i) {
            // Unsigned arithmetic wraps modulo 2^32, so the same seed gives the same series on
            // every run.
            r = r * 1103515245 + 12345;
            const float open = price;
            // (r >> 16) % 41 - 20 lies in -20..20, so each close moves at most 0.20 from the open;
            // for example 35 gives +0.15. The floor of 1.0 keeps prices positive.
            price = std::max(1.0f, price + static_cast<float>(static_cast<int>(r >> 16) % 41 - 20) * 0.01f);
            // Every month has 28 days, so each date is valid; d is incremented before use, making
            // the first bar 20140102.
            if (++d > 28) {
                d = 1;
                if (++m > 12) {
                    m = 1;
                    ++y;
                }
            }
            h.Dates[i] = static_cast<uint32_t>(y * 10000 + m * 100 + d);
            h.Open[i] = open;
            h.Close[i] = price;
            // Wicks of 0 to 0.20 come from different bit ranges of r, so high and low vary
            // independently.
            h.High[i] = std::max(open, price) + 0.05f * static_cast<float>((r >> 8) % 5);
            h.Low[i] = std::min(open, price) - 0.05f * static_cast<float>((r >> 12) % 5);
            h.Volume[i] = 100000.0f + static_cast<float>((r >> 4) % 900000);
            h.Amount[i] = h.Volume[i] * price;
        }
        // Derived from the last history close, so PrevClose equals the final day bar's close.
        TStockNowRecord& now = stock_.Now;
        now.PrevClose = price;
        now.Open = price * 1.01f;
        now.High = price * 1.04f;
        now.Low = price * 0.98f;
        now.Last = price * 1.02f;
        now.Volume = 1.2e7f;
        now.Amount = now.Volume * price;
        now.Bid1Price = now.Last - 0.01f;
        now.Ask1Price = now.Last + 0.01f;
        now.Bid1Volume = now.Ask1Volume = 5000;
        stock_.LastTime = 143000;
        float cumulative = 0;
        for (int k = 0; k < 200; ++k) {
            // Volume is cumulative: minute k holds 50000 * (k + 1), so minute 199 holds 1e7.
            cumulative += 50000;
            // The price cycles every 50 minutes, at most 0.98% above the last close.
            stock_.Minutes[k].Price = price * (1.0f + 0.0002f * static_cast<float>(k % 50));
            stock_.Minutes[k].Volume = cumulative;
            stock_.Minutes[k].AvgPrice = price * 1.01f;
        }
        for (int k = 0; k < 40; ++k)
            stock_.Deals.push_back({142000 + k * 10, now.Last, 1000.0f + static_cast<float>(k)});
        index_.Code = 999901;
        index_.History = h;
        index_.Now.PrevClose = 3000;
        index_.Now.Last = 3010;
    }
    void GetStock(int32_t, int32_t, sorvik::TStockData& into) override { into = stock_; }
    void GetIndex(int32_t, int32_t, sorvik::TIndexData& into) override { into = index_; }
    // The records never change.
    uint64_t Generation(int32_t) const override { return 1; }

private:
    sorvik::TStockData stock_;
    sorvik::TIndexData index_;
};

} // namespace bench
