#pragma once
// Window flags by kind of window. Each spells out its title-bar buttons: without CustomizeWindowHint the
// window manager picks them, and many give a resizable dialog or tool window maximize and minimize buttons.
#include <Qt>

namespace sorvik {

// Modal dialogs: title and close button only.
inline constexpr Qt::WindowFlags kDialogWindowFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Small floating windows beside the main window: a tool window's title and close button only.
inline constexpr Qt::WindowFlags kToolWindowFlags =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

} // namespace sorvik
