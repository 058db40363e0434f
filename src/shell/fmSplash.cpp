/*
 * Shows a frameless, always-on-top picture centred on the primary screen, which ends on a
 * single-shot timer or on a mouse press. Both paths reach CloseSplash. It hides the window, makes
 * the control center exist through its factory and posts WM_SPLASH_DONE to the main window once
 * one is set. The drawing lives in PaintProductPicture so the About box can share it. The picture
 * has a gradient, a border, a small candle emblem and a title whose font shrinks until it fits its
 * rectangle.
 */
#include "shell/fmSplash.h"

#include "shell/ControlCenter.h"
#include "ui/DrawUtils.h"
#include "ui/MsgDefs.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace sorvik {

TfrmSplash::TfrmSplash(QWidget* mainWindow)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      main_(mainWindow) {
    // The window is not freed on close; the main window frees it after WM_SPLASH_DONE.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(kWidth, kHeight);
    // Without a primary screen the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    lblVersionInfo = new QLabel(QStringLiteral("2001-1112版"), this);
    lblVersionInfo->setObjectName(QStringLiteral("lblVersionInfo"));
    lblVersionInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersionInfo->setStyleSheet(QStringLiteral("color: navy;"));
    // Right-aligned in a 148×20 box 160 pixels from the right edge and 30 from the bottom, which
    // leaves 12 pixels on the right.
    lblVersionInfo->setGeometry(kWidth - 160, kHeight - 30, 148, 20);
    tmrClose.setInterval(kCloseAfter);
    tmrClose.setSingleShot(true);
    connect(&tmrClose, &QTimer::timeout, this, &TfrmSplash::CloseSplash);
    tmrClose.start();
}

// Stopping the timer keeps a later timeout from running this again after a mouse press.
void TfrmSplash::CloseSplash() {
    tmrClose.stop();
    hide();
    // The result is not used; the call makes the control center exist before the main window is
    // told the splash is done.
    TControlCenterFactory::GetControlCenter();
    // main_ is null until SetMainWindow is called, and then nothing is posted.
    if (main_) PostMessage(main_, WM_SPLASH_DONE);
}

void TfrmSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintProductPicture(painter, rect());
}

void TfrmSplash::mousePressEvent(QMouseEvent*) {
    CloseSplash();
}

QRect ProductTitleRect(const QRect& picture) {
    // Starts 140 pixels in and 50 down, with a 10-pixel right margin; on the 429-pixel splash the
    // rectangle is 279 wide.
    return QRect(picture.left() + 140, picture.top() + 50, picture.width() - 150, 44);
}

QFont ProductTitleFont(const QRect& picture) {
    // 22 points, smaller where the picture is too narrow for the whole title (the About box).
    const QString title = QString::fromUtf8(kProductTitle);
    const int room = ProductTitleRect(picture).width();
    QFont font = ClassicFont(QStringLiteral("宋体"), 22);
    // Steps down one pixel at a time and stops at 8 pixels even if the title is still wider.
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(title) > room)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

void PaintProductPicture(QPainter& painter, const QRect& rect) {
    QLinearGradient sky(rect.topLeft(), rect.bottomLeft());
    sky.setColorAt(0, QColor(0xF4, 0xF7, 0xFB));
    sky.setColorAt(1, QColor(0xC9, 0xD8, 0xEA));
    painter.fillRect(rect, sky);
    painter.setPen(QColor(0x2B, 0x4C, 0x7E));
    // Shrinking by one pixel keeps the outline inside the rectangle.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));

    // A small candle chart as the emblem.
    const int base = rect.top() + rect.height() * 3 / 5;
    const int left = rect.left() + 24;
    static const int bars[][4] = {{40, 10, 55, 30}, {50, 30, 60, 44}, {44, 20, 54, 28}, {60, 36, 72, 50},
                                  {70, 52, 84, 62}, {64, 48, 80, 58}, {82, 60, 96, 74}};
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < 7; ++i) {
        const int x = left + i * 14;
        // Red when the fourth value exceeds the second, otherwise green; those two values bound
        // the body.
        const bool up = bars[i][3] > bars[i][1];
        const QColor color = up ? QColor(0xD0, 0x20, 0x20) : QColor(0x10, 0x90, 0x40);
        painter.setPen(color);
        // The line sits at x+4, the middle of the 9-pixel body, and its upper end is taken from
        // the third value and its lower end from the first plus 8.
        painter.drawLine(x + 4, base - bars[i][2], x + 4, base - bars[i][0] + 8);
        const int top = base - std::max(bars[i][1], bars[i][3]);
        const int height = std::abs(bars[i][3] - bars[i][1]);
        // A body whose two ends are equal is still drawn one pixel high.
        painter.fillRect(x, top, 9, std::max(height, 1), color);
    }
    painter.setPen(QColor(0x1B, 0x3C, 0x6E));
    painter.setFont(ProductTitleFont(rect));
    painter.drawText(ProductTitleRect(rect), Qt::AlignLeft, QString::fromUtf8(kProductTitle));
    painter.setPen(QColor(0xC0, 0x10, 0x10));
    painter.setFont(ClassicFont(QStringLiteral("宋体"), 14));
    // The subtitle starts at 96, just under the title rectangle, which ends at 94.
    painter.drawText(QRect(rect.left() + 140, rect.top() + 96, rect.width() - 150, 30), Qt::AlignLeft,
                     QStringLiteral("Tarvo版XP"));
}

} // namespace sorvik
