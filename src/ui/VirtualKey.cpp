/*
 * Translates Qt key events into the client's 16-bit virtual-key codes, and Qt modifiers into its
 * shift-state bits. Digits, letters and F-keys are computed from ranges; the other handled keys
 * come from a table. Anything else gives 0.
 */
#include "ui/VirtualKey.h"

#include <QKeyEvent>

namespace sorvik {

uint16_t VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    // The keypad modifier selects the numpad code: keypad 7 gives 96 + 7 = 103, while the top-row
    // 7 gives '7', 55.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int digit = key - Qt::Key_0;
        return static_cast<uint16_t>(event.modifiers() & Qt::KeypadModifier ? VK_NUMPAD0 + digit
                                                                            : '0' + digit);
    }
    // Qt reports a letter as the same key with or without Shift, so a and A both give 'A'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
    // F5 gives 112 + 4 = 116. F13 and above fall to the default and give 0.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab and maps to Tab; the Shift still shows in ShiftStateOf.
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

// Each of the three modifiers sets its own bit, so Ctrl+Shift gives 5. Meta and keypad modifiers
// are dropped.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    TShiftState state = 0;
    if (modifiers & Qt::ShiftModifier) state |= ssShift;
    if (modifiers & Qt::AltModifier) state |= ssAlt;
    if (modifiers & Qt::ControlModifier) state |= ssCtrl;
    return state;
}

} // namespace sorvik
