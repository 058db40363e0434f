#pragma once
// The index minute table: the current index's 242 minutes in 121 rows, the morning band beside the
// afternoon band, each minute with its price and its own volume and amount (in units of 10000). Refreshed
// every 12 seconds while in front; while a mouse button is held the list stays as it is and a refresh that
// came meanwhile shows on release.
//
// File: data/sys/DealIndex.cfg, the column layout.
#include "market/BaseDataStruct.h"
#include "market/IndexMinuteTable.h"
#include "tables/fmTableBase.h"

#include <cstdint>
#include <vector>

namespace sorvik {

class TBandedTable;

class TfrmIndexDeal : public TfrmTableBase {
    Q_OBJECT
public:
    static constexpr int kRefreshInterval = 12000;
    static constexpr const char* kLayoutFile = "data/sys/DealIndex.cfg";
    // Band 0 the morning, band 1 a gap column, band 2 the afternoon.
    enum { colTime, colPrice, colVolume, colAmount, colGap, colTime2, colPrice2, colVolume2, colAmount2 };

    explicit TfrmIndexDeal(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);
    ~TfrmIndexDeal() override;

    void RefreshData() override;
    // Fills the 121 rows from the current index's minutes, keeping the focused and top row; only marks
    // the paint pending while a mouse button is held.
    void FillList();

    // --- handlers, public for tests ---
    void dxTreeListMouseDown();
    void dxTreeListMouseUp(bool left);

    bool MouseHeld = false;
    bool PaintPending = false;
    int32_t HeldOffset = 0;
    TBandedTable* dxTreeList;

protected:
    void Fill() override { FillList(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    TIndexData index_;
    TIndexMinuteTable table_;
    std::vector<double> cells_;
};

} // namespace sorvik
