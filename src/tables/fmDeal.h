#pragma once
// The deal window: the current stock's deals of the day one by one (newest on top) beside the same deals
// summed by price (busiest price on top, with a bar of its volume split into buys and sells). Refreshed
// every 12 seconds while in front; while a mouse button is held in a list the lists stay as they are and
// a refresh that came meanwhile shows on release.
//
// Files: data/sys/DealTime.cfg and data/sys/DealPrice.cfg, the two lists' column layouts.
#include "market/BaseDataStruct.h"
#include "tables/fmTableBase.h"

#include <cstdint>
#include <vector>

namespace sorvik {

class TBandedTable;

class TfrmDeal : public TfrmTableBase {
    Q_OBJECT
public:
    static constexpr int kRefreshInterval = 12000;
    static constexpr const char* kTimeLayoutFile = "data/sys/DealTime.cfg";
    static constexpr const char* kPriceLayoutFile = "data/sys/DealPrice.cfg";
    enum { colTime, colPrice, colVolume, colDirection };
    enum { colStockPrice, colStockVolume, colSellVolume, colBuyVolume, colVolumeImg };

    explicit TfrmDeal(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);
    // Writes the two column layouts.
    ~TfrmDeal() override;

    void RefreshData() override;
    // Rebuilds both lists from the data center's copy of the current stock, keeping each list's focused
    // and top row; only marks the paint pending while a mouse button is held.
    void FillLists();

    // --- handlers, public for tests ---
    void dxTreeListTimeMouseDown();
    void dxTreeListTimeMouseUp(bool left);

    TStockDealData Deals;
    TStockDealPriceData PriceTable;
    bool ThreeDecimals = false;
    bool MouseHeld = false;
    bool PaintPending = false;
    int32_t TimeHeldOffset = 0;
    int32_t PriceHeldOffset = 0;

    TBandedTable* dxTreeListTime;
    TBandedTable* dxTreeListPrice;

protected:
    void Fill() override { FillLists(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    TStockData stock_;          // the copy of the last fill, reused
    std::vector<double> cells_; // model cells, reused
};

} // namespace sorvik
