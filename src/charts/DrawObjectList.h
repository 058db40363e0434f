#pragma once
// The per-security figure lists of one drawing object and what works the same for every kind: finding
// the security's entry, hit tests, moving, deleting, clearing and following the bar dates.
#include "charts/BaseDrawObject.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace sorvik {

template <typename F> struct TStockDrawData {
    int32_t Code = 0;
    std::vector<F> Items;
};

namespace drawlist {
// Figures without bar positions (golden sections) keep no X fields and follow no dates.
inline void SyncFigure(const TKLineDrawInfoObj&, TGoldFigure&) {}
inline void FollowFigure(const TKLineDrawInfoObj&, TGoldFigure&) {}
template <typename F> void SyncFigure(const TKLineDrawInfoObj& info, F& f) {
    SyncX(info, f);
}
template <typename F> void FollowFigure(const TKLineDrawInfoObj& info, F& f) {
    FollowDates(info, f);
}
} // namespace drawlist

template <typename F> class TDrawObjectList : public TBaseDrawObject {
public:
    using TBaseDrawObject::TBaseDrawObject;

    int32_t CodeAt(int i) const override { return i >= 0 && i < StockCount() ? Stocks[i].Code : -1; }
    int StockCount() const override { return static_cast<int>(Stocks.size()); }
    int ItemCount() const override { return StockIndex >= 0 ? static_cast<int>(Stocks[StockIndex].Items.size()) : 0; }

    std::string_view HitTest(int x, int y) override {
        HitIndex = -1;
        Mode = TDrawHit::None;
        for (int i = 0, n = ItemCount(); i < n; ++i) {
            const TDrawHit hit = sorvik::HitTest(*DrawInfo, Item(i), x, y);
            if (hit == TDrawHit::None) continue;
            HitIndex = i;
            Mode = hit;
            return HitName(hit);
        }
        return {};
    }

    void MoveBy(int i, int dx, int dy) override {
        if (i >= 0 && i < ItemCount()) sorvik::MoveBy(*DrawInfo, Item(i), dx, dy);
    }

    void DeleteSelected() override {
        if (SelIndex < 0 || SelIndex >= ItemCount()) return;
        DrawItem(SelIndex);
        auto& items = Stocks[StockIndex].Items;
        items.erase(items.begin() + SelIndex);
        SelIndex = HitIndex = -1;
    }

    void ClearAll() override {
        Stocks.clear();
        StockIndex = SelIndex = HitIndex = -1;
    }

    void SyncX() override {
        if (HitIndex >= 0 && HitIndex < ItemCount()) drawlist::SyncFigure(*DrawInfo, Item(HitIndex));
    }

    void FollowDates() override {
        for (int i = 0, n = ItemCount(); i < n; ++i) drawlist::FollowFigure(*DrawInfo, Item(i));
    }

    F& Item(int i) { return Stocks[StockIndex].Items[static_cast<std::size_t>(i)]; }
    const F& Item(int i) const { return Stocks[StockIndex].Items[static_cast<std::size_t>(i)]; }

    std::vector<TStockDrawData<F>> Stocks;

protected:
    // The current security's entry, created on its first figure.
    std::vector<F>& CurrentItems() {
        if (StockIndex < 0) {
            Stocks.push_back({DrawInfo->Code, {}});
            StockIndex = StockCount() - 1;
        }
        return Stocks[StockIndex].Items;
    }
};

} // namespace sorvik
