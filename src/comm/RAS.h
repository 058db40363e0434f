#pragma once
// Dial-up networking, as far as a Linux desktop has it: whether a network connection is up. There is no
// phone book and nothing to dial, so the dial calls report that honestly.
#include <functional>

namespace sorvik::ras {

// True when a network interface other than loopback is up and running.
bool IsOnline();
// Phone-book entries of dial-up connections: none on this platform.
int PhonebookEntryCount();
// Dials the default connection; without a phone book there is none, so this is false.
bool DialDefault();

} // namespace sorvik::ras
