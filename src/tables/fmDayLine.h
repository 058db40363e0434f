#pragma once
// The day-line table: the current security's history bars of one period (day .. sixty-minute), newest on
// top, as the history center holds them (no ex-rights adjustment). While in front it keeps asking for the
// two market indices' snapshots that feed the ticker, every 10 ms; the HTTP worker holds at most one of
// each, and a tick that finds them still waiting builds no request.
//
// File: data/sys/DayLine.cfg, the column layout.
#include "analysis/KLine.h"
#include "market/BaseDataStruct.h"
#include "tables/fmTableBase.h"

#include <cstdint>
#include <vector>

namespace sorvik {

class TBandedTable;
class TTechParam;

class TfrmDayLine : public TfrmTableBase {
    Q_OBJECT
public:
    static constexpr int kRefreshInterval = 10;
    static constexpr const char* kLayoutFile = "data/sys/DayLine.cfg";
    enum { colTime, colOpen, colClose, colHigh, colLow, colVolume, colAmount };

    // params null: the process's indicator parameters.
    explicit TfrmDayLine(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr,
                         const TTechParam* params = nullptr);
    ~TfrmDayLine() override;

    void RefreshData() override;
    // The period the next fill shows; repaints nothing.
    void SetPeriod(uint8_t period) { Period = period; }
    // Rebuilds the list from the history of the current security; the newest bar becomes the focused row.
    void FillList();

    // --- handlers, public for tests ---
    void dxTreeListDayLineMouseDown();
    void dxTreeListDayLineMouseUp(bool left);

    uint8_t Period = TBaseKLine::kDay;
    TBaseKLine KLine;
    bool ThreeDecimals = false;
    int32_t HeldOffset = 0;
    TBandedTable* dxTreeListDayLine;

protected:
    void Fill() override { FillList(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    TStockData stock_;
    TIndexData index_;
    std::vector<double> cells_;
};

} // namespace sorvik
