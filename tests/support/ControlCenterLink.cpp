// The control center's window switching lives in a module of its own that the library does not hold
// yet; every Qt test program reaches the control center's object file (through the windows' meta
// objects), whose history walk refers to it. This weak definition, in an archive linked after the
// library, satisfies the linker only while the library lacks the real one; the tests never switch
// windows through it.
#include "shell/ControlCenter.h"

namespace sorvik {

__attribute__((weak)) void TControlCenter::ShowChildWindow(TChildWindowType type) {
    CurrentWindow = type;
}

} // namespace sorvik
