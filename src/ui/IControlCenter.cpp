/*
 * Keeps the process's single control-center pointer, null until a center is set.
 */
#include "ui/IControlCenter.h"

namespace sorvik {

namespace {
IControlCenter* link = nullptr;
}

IControlCenter* ControlCenterLink() {
    return link;
}

void SetControlCenterLink(IControlCenter* center) {
    link = center;
}

} // namespace sorvik
