#pragma once
// What a window may ask of the control center. Windows below the shell see only this interface; the
// shell's control center implements it and installs itself before the first window is created. Without
// one installed (a window alone in a test) the asks are not made.
#include "market/TypeDefs.h"
#include "ui/VirtualKey.h"

#include <cstdint>
#include <string>

namespace sorvik {

class TfrmBaseMDI;

class IControlCenter {
public:
    virtual ~IControlCenter() = default;

    // Each child window registers itself when it is created and leaves when it is destroyed.
    virtual void RegisterWindow(TChildWindowType type, TfrmBaseMDI* window) = 0;
    virtual void UnregisterWindow(TChildWindowType type, TfrmBaseMDI* window) = 0;
    // Key-down of any window: to the keyboard wizard and the key handlers.
    virtual void KeyDown(uint16_t& key, TShiftState shift) = 0;

    virtual void ShowMinuteChart(int32_t code) = 0;
    virtual void ShowKLineChart(int32_t code) = 0;
    // The K-line chart marks the bar of this date (YYYYMMDD); 0 marks nothing.
    virtual void MarkDate(int32_t yyyymmdd) = 0;
    virtual void ShowDeals() = 0;
    virtual void ConfigureIndicator(const std::string& name) = 0;
    // The K-line chart shows average group n (0: none) and repaints.
    virtual void SetMAMode(int mode) = 0;
    // The store's record of name changed: the K-line chart recomputes what it drives and repaints; an empty
    // name for a change of any record but the average groups.
    virtual void RefreshIndicator(const std::string& name) = 0;
    virtual void ResetKLine() = 0;
    virtual void SelectDrawTool(int tool) = 0;
    // The quote grid shows the group's tab (after a group was created elsewhere).
    virtual void ShowGroupTab(const std::string& name) = 0;
    // The window shown before the one in front comes back (a window's own quit button).
    virtual void GoBack() = 0;
};

// The process's control center as windows see it; null until the shell installs one.
IControlCenter* ControlCenterLink();
void SetControlCenterLink(IControlCenter* center);

} // namespace sorvik
