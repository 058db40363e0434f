#pragma once
// The drawing tools of the K-line chart: the five drawing objects (line, golden section, channel, Gann
// fan, text), the tool in use and the mouse handling that creates, selects, moves and reshapes figures.
// Between paints the center draws straight onto the picture of the chart the window shows (Surface),
// exclusive-or, so a drag never repaints the chart; SurfaceChanged tells the window to show the picture.
#include "chartmath/KLineDrawInfo.h"
#include "charts/BaseDrawObject.h"

#include <QPainter>

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string_view>
#include <vector>

class QImage;
class QWidget;

namespace sorvik {

class TDrawTextObj;
class TFigureStore;
class TKLineGeometry;
struct TSecurityFigures;

class TDrawCenter {
public:
    enum TTool : uint8_t { kOff = 0, kSelect = 1, kLine = 2, kGold = 3, kChannel = 4, kGann = 5, kText = 6 };
    static constexpr int kNoPoint = 2000;

    explicit TDrawCenter(TKLineDrawInfoObj* drawInfo);
    ~TDrawCenter();
    TDrawCenter(const TDrawCenter&) = delete;
    TDrawCenter& operator=(const TDrawCenter&) = delete;

    // Values outside 0..6 turn drawing off. Turning it off drops the selections and closes the editor.
    void SetTool(int tool);
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // A move with the left button held drags; without it, the hit test that chooses the pointer.
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void MouseDrag(Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // The first non-empty answer of the objects in order: "rmStart", "rmEnd", "rmMove", "rmResize".
    std::string_view HitTest(int x, int y);
    // Deletes the selected figure of the first object that has one.
    void DeleteSelected();
    void ClearAll();
    void CodeChanged();
    // The bars of the series changed: the figures go back to their dates at the next paint.
    void SeriesChanged() { followPending_ = true; }
    void SetOwnerForm(QWidget* form);
    // Remembers the figures in store from now on (null: in memory only); the shown security's stored
    // figures come back at once, the others when they are shown.
    void SetStore(TFigureStore* store);

    // Called at the end of each paint of the K-line chart with the main pane's geometry and the dates of
    // the shown bars: maps the figures onto this paint and draws them with painter.
    void Paint(QPainter& painter, const TKLineGeometry& view, int32_t code, std::span<const uint32_t> dates);
    void DrawAll();

    TBaseDrawObject& Object(int tool) { return *Objects[static_cast<std::size_t>(tool - kLine)]; }
    TDrawTextObj& TextObject();
    bool Selected() const;

    QPainter* Canvas = nullptr;
    std::vector<std::unique_ptr<TBaseDrawObject>> Objects;
    uint8_t Tool = kOff;
    int32_t LastX = kNoPoint, LastY = kNoPoint;
    TKLineDrawInfoObj* DrawInfo;
    // The picture of the chart as last painted; mouse operations draw onto it.
    QImage* Surface = nullptr;
    bool SurfaceChanged = false;
    // The answer of the last hit test without a button held (chooses the pointer).
    std::string_view LastHit;

private:
    // A painter on Surface for one mouse operation, shared by the objects.
    class TSurfacePainter;
    void SetCanvas(QPainter* painter);
    bool IsFigureTool() const { return Tool >= kLine && Tool <= kText; }
    // The shown security's stored figures added to its lists, once per security and store.
    void LoadStored();
    // The shown security's figures written to the store.
    void SaveShown();
    TSecurityFigures ShownFigures();

    TFigureStore* store_ = nullptr;
    std::set<int32_t> loaded_;
    bool edited_ = false; // a selected figure was dragged since the mouse went down

    bool buttonDown_ = false;
    bool followPending_ = true;
};

} // namespace sorvik
