#pragma once
// The picture shown while the client starts: closes itself after five seconds or on a click, then tells the
// main window to free it.
#include <QFont>
#include <QRect>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace sorvik {

class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 429;
    static constexpr int kHeight = 272;
    static constexpr int kCloseAfter = 5000;

    // mainWindow receives WM_SPLASH_DONE.
    explicit TfrmSplash(QWidget* mainWindow);

    void SetMainWindow(QWidget* mainWindow) { main_ = mainWindow; }
    void CloseSplash();

    QTimer tmrClose;
    QLabel* lblVersionInfo;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* main_;
};

// The picture of the splash and About boxes, drawn rather than shipped as a file.
void PaintProductPicture(QPainter& painter, const QRect& rect);
inline constexpr const char* kProductTitle = "证券分析系统";
// Where the picture writes the product title, and the font it uses: the title fits the rectangle whole.
QRect ProductTitleRect(const QRect& picture);
QFont ProductTitleFont(const QRect& picture);

} // namespace sorvik
