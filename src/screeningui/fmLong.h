#pragma once
// The long-term screen ("强势选股器"): stocks whose 20-day average has just crossed above the 120-day or
// 250-day average while the long averages lie flat and in order, on one date or on every weekday of a
// month.
#include "screeningui/fmGolden.h"

class QRadioButton;

namespace sorvik {

class TfrmLong : public TfrmGolden {
    Q_OBJECT
public:
    // dataCenter null: the process's data center.
    explicit TfrmLong(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);

    void RadioButton1Click();
    void RadioButton2Click();
    bool ByMonth() const;

    QRadioButton* RadioButton1; // "按日期"
    QRadioButton* RadioButton2; // "按月份"

protected:
    std::vector<int32_t> ScreenDates() const override;
    const char* EmptyText() const override;
    const char* GroupPrefix() const override { return "长线~"; }
    void SetControlsEnabled(bool on) override;
};

} // namespace sorvik
