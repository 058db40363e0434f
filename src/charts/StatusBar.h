#pragma once
// The 36-pixel strip along the bottom of the main window: the Shanghai composite and the Shenzhen component
// index side by side, and the title box with the login lamp. Drawn straight onto the main window's painter.
#include "market/BaseDataStruct.h"
#include "ui/ColorTheme.h"

#include <QPainter>
#include <QRect>

#include <memory>

namespace sorvik {

class TStatusBar {
public:
    static constexpr int kHeight = 36;
    static constexpr int kTitleWidth = 128;
    // Market numbers returned by HitTest.
    static constexpr int kShanghai = 1;
    static constexpr int kShenzhen = 0;
    static constexpr int kNone = -1;

    explicit TStatusBar(QPainter* canvas);

    void SetBounds(const QRect& rect) { Bounds = rect; }
    // Draws the whole strip with the theme's current colours; the caller sets Canvas and the snapshots first.
    void Draw(bool loggedIn);
    // 1 over the Shanghai ticker, 0 over the Shenzhen ticker, -1 elsewhere.
    int HitTest(int x) const;

    int Width() const { return Bounds.width(); }
    // Where the Shenzhen ticker begins.
    int Middle() const { return Bounds.left() + (Width() - kTitleWidth) / 2; }

    QPainter* Canvas = nullptr;
    std::shared_ptr<TColorTheme> Theme;
    TColorArray Colors;
    QRect Bounds;
    TIndexNowRecord ShanghaiNow{};
    TIndexNowRecord ShenzhenNow{};
    bool LoggedIn = false;

private:
    void DrawTicker(const TIndexNowRecord& now, int x0, bool shanghai);
    void DrawTitleBox();
};

} // namespace sorvik
