#pragma once
// The keys the client answers and what each does in which window, as the keys page of the help shows
// them. The page is generated from this table and the command table at build time; a key handled in
// ControlCenterKeys.cpp belongs here too.
#include <span>

namespace sorvik {

struct TKeyHelpEntry {
    const char* Key;    // as printed on the keyboard, UTF-8
    const char* Action; // what it does, UTF-8
};

// Single keys and key combinations, in keyboard order.
std::span<const TKeyHelpEntry> SingleKeyHelp();
// Mouse actions on the charts and tables.
std::span<const TKeyHelpEntry> MouseHelp();

} // namespace sorvik
