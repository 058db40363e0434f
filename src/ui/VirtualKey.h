#pragma once
// Keys as the client's key handling sees them: 16-bit virtual-key codes (letters and digits are their
// upper-case ASCII codes, keypad digits 96..105, F1..F12 112..123) and a shift state of Shift, Alt, Ctrl.
// Qt key events are translated once, at the window that receives them.
#include <Qt>

#include <cstdint>

class QKeyEvent;

namespace sorvik {

enum TVirtualKey : uint16_t {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_ESCAPE = 27,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_NUMPAD0 = 96,
    VK_NUMPAD9 = 105,
    VK_F1 = 112,
    VK_F12 = 123,
};

using TShiftState = uint8_t;
enum TShiftFlag : TShiftState { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

// The virtual key of a Qt key event, 0 for keys the client does not handle.
uint16_t VirtualKeyOf(const QKeyEvent& event);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);

} // namespace sorvik
