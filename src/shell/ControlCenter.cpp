#include "shell/ControlCenter.h"

#include "shell/MsgDefs.h"
#include "shell/fmBaseMDI.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>

#include <algorithm>

namespace sorvik {

TControlCenter::TControlCenter() : ColorTheme(TColorTheme::Acquire()) {
    ColorTheme->SetTheme(0);
}

TControlCenter::~TControlCenter() = default;

TControlCenter& TControlCenterFactory::GetControlCenter() {
    static TControlCenter center;
    return center;
}

void TControlCenter::RegisterWindow(TChildWindowType type, TfrmBaseMDI* window) {
    windows_[static_cast<int>(type)] = window;
}

void TControlCenter::UnregisterWindow(TChildWindowType type, TfrmBaseMDI* window) {
    auto& slot = windows_[static_cast<int>(type)];
    if (slot == window) slot = nullptr;
}

void TControlCenter::RefreshWindow(TChildWindowType type) {
    if (TfrmBaseMDI* window = Window(type)) PostMessage(window, WM_CHILD_REPAINT);
}

void TControlCenter::PushHistory(TChildWindowType type) {
    WindowHistory.erase(std::remove(WindowHistory.begin(), WindowHistory.end(), type), WindowHistory.end());
    WindowHistory.push_back(type);
}

void TControlCenter::GoBack() {
    if (!WindowHistory.empty()) WindowHistory.pop_back();
    ShowChildWindow(WindowHistory.empty() ? TChildWindowType::cwtGraph : WindowHistory.back());
}

void TControlCenter::RefreshCurrent() {
    if (CurrentWindow != TChildWindowType::cwtAccount) RefreshWindow(CurrentWindow);
}

QAction* TControlCenter::Item(const char* name) const {
    return MainForm ? MainForm->findChild<QAction*>(QLatin1String(name)) : nullptr;
}

QComboBox* TControlCenter::Combo(const char* name) const {
    return MainForm ? MainForm->findChild<QComboBox*>(QLatin1String(name)) : nullptr;
}

void TControlCenter::SetItemChecked(const char* name, bool on) const {
    if (QAction* action = Item(name)) action->setChecked(on);
}

void TControlCenter::SetItemEnabled(const char* name, bool on) const {
    if (QAction* action = Item(name)) action->setEnabled(on);
}

void TControlCenter::KeyDown(uint16_t& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(key, shift);
}

} // namespace sorvik
