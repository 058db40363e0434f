#pragma once
// Serves fixed records through the data center's reading interface, as the data center would after its
// downloads; graphs and windows read from it in tests without a server.
#include "datacenter/MarketSource.h"

#include <map>

namespace sorvik::test {

class FakeMarket : public TMarketSource {
public:
    void GetStock(int32_t code, int32_t, TStockData& into) override {
        auto it = stocks.find(code);
        into = it != stocks.end() ? it->second : TStockData{};
    }
    void GetIndex(int32_t code, int32_t, TIndexData& into) override {
        auto it = indices.find(code);
        into = it != indices.end() ? it->second : TIndexData{};
    }
    // The tests write the maps directly, so every ask is a new generation: readers always copy.
    uint64_t Generation(int32_t) const override { return ++generation_; }
    int32_t MarkedDate() const override { return marked; }
    int32_t TradeDate() const override { return trade; }

    std::map<int32_t, TStockData> stocks;
    std::map<int32_t, TIndexData> indices;
    int32_t marked = 0;
    int32_t trade = 0;

private:
    mutable uint64_t generation_ = 0;
};

} // namespace sorvik::test
