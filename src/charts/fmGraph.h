#pragma once
// The chart window: one security as the intraday chart or the K-line chart, with the price panel beside
// it. Everything inside belongs to its graph holder; the window forwards mouse events, paints and asks
// the holder for data on its 8-second refresh.
#include "charts/GraphHolder.h"
#include "ui/fmBaseMDI.h"

#include <QImage>

#include <functional>
#include <memory>

namespace sorvik {

class TTechParam;
class TfrmQuanInfo;

class TfrmGraph : public TfrmBaseMDI {
    Q_OBJECT
public:
    static constexpr int kRefreshInterval = 8000;

    // params: the K-line chart's indicator parameters, the process-wide store when null.
    explicit TfrmGraph(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr,
                       const TTechParam* params = nullptr);
    ~TfrmGraph() override;

    void RefreshData() override;
    // The caption the window shows for the holder's chart kind and security.
    QString CaptionText() const;

    // Opens the ex-rights records of the shown stock with event selected (a double-clicked marker).
    void ShowQuanInfo(int32_t event);
    // Shows the ex-rights dialog; unset: modally.
    std::function<void(TfrmQuanInfo&)> OnShowQuanInfo;

    std::unique_ptr<TGraphHolder> Holder;
    int32_t MouseX = 0;
    int32_t MouseY = 0;

    // The picture of the charts as last painted, figures included (what the window shows).
    const QImage& Frame() const { return frame_; }
    // The charts with their figures at the screen's device-pixel ratio, painted first if out of date.
    QImage Picture();
    // Writes Picture() as a PNG file; false when it cannot be written.
    bool SavePicture(const QString& path);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    // Tab belongs to the chart (panel shown or hidden), not to focus navigation.
    bool focusNextPrevChild(bool next) override;

private:
    void RequestRepaint();
    // Shows what the drawing tools drew onto the picture, without painting the charts again.
    void ShowDrawings();
    // Paints the charts into frame_ (sized to the window at its pixel ratio).
    void RenderFrame();

    QImage frame_;
    bool drawingsOnly_ = false;
    bool fullPending_ = false;

    // Wheel travel not yet a whole notch (touchpads send small steps).
    int wheelRest_ = 0;
};

} // namespace sorvik
