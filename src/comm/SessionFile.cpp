/*
 * Reads and writes the session state as a small XML document through pugixml. Read loads at most
 * 64 KiB, then takes each attribute through IntIn or BoolOf. Both return the field's default when
 * the value is missing, malformed or out of range. Write emits the same elements, skips fields
 * still at their "keep start-up" value, and saves through WriteFileAtomic.
 */
#include "comm/SessionFile.h"

#include "platform/FileUtil.h"

#include <pugixml.hpp>

#include <sstream>

namespace sorvik {

namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;

// The attribute's integer when it is there and within [low, high]; otherwise fallback.
int IntIn(const pugi::xml_node& node, const char* name, int low, int high, int fallback) {
    const pugi::xml_attribute a = node.attribute(name);
    // An attribute of an absent element is also empty in pugixml, so a missing element gives
    // fallback too.
    if (!a) return fallback;
    const std::string text = a.value();
    std::size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        return fallback;
    }
    if (used != text.size() || value < low || value > high) return fallback;
    return static_cast<int>(value);
}

// Only the exact texts "1" and "0" count; "true" or a missing attribute gives fallback.
bool BoolOf(const pugi::xml_node& node, const char* name, bool fallback) {
    const std::string text = node.attribute(name).value();
    if (text == "1") return true;
    if (text == "0") return false;
    return fallback;
}

} // namespace

TSessionState TSessionFile::Read(const std::string& path) {
    TSessionState s;
    std::vector<uint8_t> bytes;
    // Any read result other than Ok, or a document that does not parse or lacks Session, gives the
    // all-default state.
    if (ReadFileBytes(path, kMaxFileBytes, bytes) != TReadResult::Ok) return s;
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size())) return s;
    const pugi::xml_node root = doc.child("Session");
    if (!root) return s;
    const pugi::xml_node window = root.child("MainWindow");
    s.Theme = IntIn(root.child("Theme"), "Index", 0, 3, s.Theme);
    constexpr int kFar = 100000;
    // The fallback 0 makes the size all-or-nothing: Width 800 with Height 50 gives height 0, so
    // Left, Top, Width and Height all keep 0 and no geometry is remembered.
    const int width = IntIn(window, "Width", 100, kFar, 0);
    const int height = IntIn(window, "Height", 100, kFar, 0);
    if (width && height) {
        s.Left = IntIn(window, "Left", -kFar, kFar, 0);
        s.Top = IntIn(window, "Top", -kFar, kFar, 0);
        s.Width = width;
        s.Height = height;
    }
    s.Maximized = BoolOf(window, "Maximized", s.Maximized);
    s.FullScreen = BoolOf(window, "FullScreen", s.FullScreen);
    const pugi::xml_node front = root.child("Front");
    s.FrontWindow = IntIn(front, "Window", 0, 63, s.FrontWindow);
    s.Code = IntIn(front, "Code", 1, 9999999, s.Code);
    s.ChartKind = IntIn(front, "ChartKind", 0, 1, s.ChartKind);
    const pugi::xml_node kline = root.child("KLine");
    s.Period = IntIn(kline, "Period", 1, 7, s.Period);
    s.Indicator = kline.attribute("Indicator").value();
    // An indicator name longer than 16 characters is dropped entirely, not shortened.
    if (s.Indicator.size() > 16) s.Indicator.clear();
    s.DisplayMode = IntIn(kline, "DisplayMode", 0, 4, s.DisplayMode);
    s.ZoomLevel = IntIn(kline, "Zoom", 0, 26, s.ZoomLevel);
    const pugi::xml_node grid = root.child("Grid");
    s.GridTab = IntIn(grid, "Tab", 0, 255, s.GridTab);
    s.GridSortColumn = IntIn(grid, "SortColumn", 0, 255, s.GridSortColumn);
    s.GridSortDescending = BoolOf(grid, "Descending", s.GridSortDescending);
    return s;
}

bool TSessionFile::Write(const std::string& path, const TSessionState& s) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("Session");
    // Fields at -1 are left out, so Read keeps their -1 defaults.
    if (s.Theme >= 0) root.append_child("Theme").append_attribute("Index") = s.Theme;
    pugi::xml_node window = root.append_child("MainWindow");
    // A size of 1 to 99 is written here, but Read needs at least 100 for both, so such a geometry
    // is discarded on the next start.
    if (s.Width > 0 && s.Height > 0) {
        window.append_attribute("Left") = s.Left;
        window.append_attribute("Top") = s.Top;
        window.append_attribute("Width") = s.Width;
        window.append_attribute("Height") = s.Height;
    }
    window.append_attribute("Maximized") = s.Maximized ? "1" : "0";
    window.append_attribute("FullScreen") = s.FullScreen ? "1" : "0";
    pugi::xml_node front = root.append_child("Front");
    if (s.FrontWindow >= 0) front.append_attribute("Window") = s.FrontWindow;
    if (s.Code > 0) front.append_attribute("Code") = s.Code;
    // ChartKind, Period and the booleans are always written.
    front.append_attribute("ChartKind") = s.ChartKind;
    pugi::xml_node kline = root.append_child("KLine");
    kline.append_attribute("Period") = s.Period;
    if (!s.Indicator.empty()) kline.append_attribute("Indicator") = s.Indicator.c_str();
    if (s.DisplayMode >= 0) kline.append_attribute("DisplayMode") = s.DisplayMode;
    if (s.ZoomLevel >= 0) kline.append_attribute("Zoom") = s.ZoomLevel;
    pugi::xml_node grid = root.append_child("Grid");
    if (s.GridTab >= 0) grid.append_attribute("Tab") = s.GridTab;
    if (s.GridSortColumn >= 0) grid.append_attribute("SortColumn") = s.GridSortColumn;
    grid.append_attribute("Descending") = s.GridSortDescending ? "1" : "0";
    std::ostringstream out;
    doc.save(out, "  ");
    return WriteFileAtomic(path, out.str());
}

} // namespace sorvik
