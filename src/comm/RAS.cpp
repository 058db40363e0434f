/*
 * Checks network state with getifaddrs. The dial-up phone book is always empty, so DialDefault
 * always returns false.
 */
#include "comm/RAS.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace sorvik::ras {

bool IsOnline() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool online = false;
    // Stops at the first interface that is up, running and not loopback.
    for (ifaddrs* a = list; a && !online; a = a->ifa_next)
        online = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return online;
}

int PhonebookEntryCount() {
    return 0;
}

bool DialDefault() {
    return PhonebookEntryCount() > 0;
}

} // namespace sorvik::ras
