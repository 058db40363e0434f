#pragma once
// The control center as the screening windows see it: records the charts they open and the dates they
// mark, and does nothing else. One double for every screening suite, so a new operation of the interface
// is answered in one place.
#include "ui/IControlCenter.h"

#include <string>
#include <vector>

namespace sorvik::test {

class RecordingCenter : public IControlCenter {
public:
    void RegisterWindow(TChildWindowType, TfrmBaseMDI*) override {}
    void UnregisterWindow(TChildWindowType, TfrmBaseMDI*) override {}
    void KeyDown(uint16_t&, TShiftState) override {}
    void ShowMinuteChart(int32_t) override {}
    void ShowKLineChart(int32_t code) override { calls.push_back("chart " + std::to_string(code)); }
    void MarkDate(int32_t date) override { calls.push_back("mark " + std::to_string(date)); }
    void ShowDeals() override {}
    void ConfigureIndicator(const std::string&) override {}
    void SetMAMode(int) override {}
    void RefreshIndicator(const std::string&) override {}
    void ResetKLine() override {}
    void SelectDrawTool(int) override {}
    void GoBack() override {}
    void ShowGroupTab(const std::string&) override {}

    // "chart <code>" and "mark <yyyymmdd>" in the order asked.
    std::vector<std::string> calls;
};

} // namespace sorvik::test
