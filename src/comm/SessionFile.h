#pragma once
// Where the user left the client: read at start-up, written at exit into session.xml beside config.xml.
// Every field is optional in the file; a missing or damaged file, or a value out of its range, gives
// the default of that field, so a start never fails on it.
#include <cstdint>
#include <string>

namespace sorvik {

struct TSessionState {
    int Theme = -1; // colour theme 0..3; -1 keeps the start-up theme
    // The main window's normal geometry; Width 0 = none remembered (the window starts maximized).
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Maximized = true;
    bool FullScreen = false;
    int FrontWindow = -1; // the child window kind in front; -1 = the start-up window
    int32_t Code = 0;     // the security shown in the chart window; 0 = the start-up index
    int ChartKind = 0;    // 0 intraday, 1 K-line
    int Period = 1;       // K-line period
    std::string Indicator;
    int DisplayMode = -1; // K-line display mode; -1 keeps the start-up mode
    int ZoomLevel = -1;   // K-line zoom level; -1 keeps the start-up zoom
    int GridTab = -1;     // quote grid tab; -1 = the start-up tab
    int GridSortColumn = -1;
    bool GridSortDescending = true;

    bool operator==(const TSessionState&) const = default;
};

class TSessionFile {
public:
    static constexpr const char* kFileName = "session.xml";

    // Fields absent, unreadable or out of range keep their defaults.
    static TSessionState Read(const std::string& path);
    // Written atomically; false when the file could not be written.
    static bool Write(const std::string& path, const TSessionState& state);
};

} // namespace sorvik
