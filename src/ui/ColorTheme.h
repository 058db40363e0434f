#pragma once
// The process-wide colour scheme: 61 named slots, four built-in themes. Windows and graphs keep their
// own copy of the colours and refresh it at the start of every paint.
#include <QColor>

#include <array>
#include <cstdint>
#include <memory>

namespace sorvik {

constexpr int kColorSlots = 61;
using TColorArray = std::array<QColor, kColorSlots>;

// Slot numbers; the unnamed slots are reserved and keep their places.
enum TColorSlot : int {
    Background = 0,
    FrameLine = 3,
    GridDot = 4,
    TitleText = 5,
    TitleFill = 6,
    PanelHeaderFill = 8,
    PanelNameText = 9,
    LabelText = 10,
    AxisText = 12,
    RiseColor = 13,
    FlatColor = 14,
    FallColor = 15,
    ValueText = 16,
    QuantityText = 17,
    PriceLine = 20,
    AverageLine = 21,
    VolumeBar = 22,
    CandleUp = 23,
    CandleDown = 24,
    OhlcBar = 25,
    MainCurve1 = 26,
    MainCurve2 = 27,
    MainCurve3 = 28,
    MainCurve4 = 29,
    MainCurve5 = 30,
    MainCurve6 = 31,
    MainCurve7 = 32,
    TechCurve1 = 33,
    TechCurve2 = 34,
    TechCurve3 = 35,
    TechCurve4 = 36,
    TechCurve5 = 37,
    TechLevelText = 38,
    TechLevelLine = 39,
    ChipFill = 40,
    ChipAboveFill = 41,
    ChipBelowFill = 42,
    ExRightsMark = 43,
    InfoBoxFill = 44,
    InfoBoxText = 45,
    InfoBoxTitleFill = 46,
    InfoBoxFrame = 47,
    InfoBoxShadow = 48,
    StatRowFill = 49,
    CursorLine = 53,
    GridNumberText = 54,
    GridLine = 55,
    GridText = 56,
    GridHighlight = 57,
    SortedColumnText = 58,
    MarketOverlayLine = 59,
    SelectionFill = 60,
};

class TColorTheme {
public:
    static constexpr int kThemeCount = 4;

    // The shared instance: created by the first holder, released when the last holder lets go.
    static std::shared_ptr<TColorTheme> Acquire();

    // Applies theme index 0..3 (黑底经典, 黄色舒服, 白色淡雅, 黑白分明); other indices are ignored.
    void SetTheme(uint8_t index);
    uint8_t ThemeIndex() const { return themeIndex_; }
    const TColorArray& Colors() const { return colors_; }
    // The 24-bit RGB value of a slot of a built-in theme.
    static uint32_t ThemeRgb(int theme, int slot);

    TColorTheme();

private:
    uint8_t themeIndex_ = 0;
    TColorArray colors_;
};

} // namespace sorvik
