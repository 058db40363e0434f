// The control center's window switching lives in a module of its own that this branch does not link
// yet; the windows under test reach the control center's object file, whose history walk refers to it.
// This weak definition satisfies the linker and gives way to the real one as soon as that module is
// part of the library. The tests never switch windows through it.
#include "shell/ControlCenter.h"

namespace sorvik {

__attribute__((weak)) void TControlCenter::ShowChildWindow(TChildWindowType type) {
    CurrentWindow = type;
}

} // namespace sorvik
