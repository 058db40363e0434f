/*
 * Routes mouse input among the five drawing objects and keeps their figures per security in a
 * store. Each mouse operation scopes a TSurfacePainter that opens a painter on Surface and lends
 * it to every object through SetCanvas, so figures are erased and redrawn exclusive-or on the
 * chart's picture; Paint lends the chart's own painter instead. A code's stored figures load once
 * per code and store, and are saved after a creation, a drag edit, a deletion or a text change;
 * followPending_ makes the next Paint call FollowDates on every object.
 */
#include "charts/DrawCenter.h"

#include "chartmath/FigureStore.h"
#include "chartmath/KLineGeometry.h"
#include "charts/DrawTextObj.h"
#include "charts/FigureDrawObject.h"

#include <QImage>

namespace sorvik {

class TDrawCenter::TSurfacePainter {
public:
    // Does nothing when a canvas is already set (inside Paint or an enclosing operation) or there
    // is no usable Surface; the painter then stays inactive and the objects keep whatever Canvas
    // holds.
    explicit TSurfacePainter(TDrawCenter& center) : center_(center) {
        if (center_.Canvas || !center_.Surface || center_.Surface->isNull()) return;
        painter_.begin(center_.Surface);
        center_.SetCanvas(&painter_);
        center_.SurfaceChanged = true;
    }
    // isActive tells whether the constructor began painting, so only the operation that opened the
    // surface painter ends it and clears the canvas.
    ~TSurfacePainter() {
        if (!painter_.isActive()) return;
        painter_.end();
        center_.SetCanvas(nullptr);
    }
    TSurfacePainter(const TSurfacePainter&) = delete;
    TSurfacePainter& operator=(const TSurfacePainter&) = delete;

private:
    TDrawCenter& center_;
    QPainter painter_;
};

// The order is fixed: Object(tool) indexes by tool minus kLine, TextObject takes the last, and
// LoadStored and ShownFigures pair indexes 0 to 4 with the figure types.
TDrawCenter::TDrawCenter(TKLineDrawInfoObj* drawInfo) : DrawInfo(drawInfo) {
    Objects.push_back(std::make_unique<TDrawLineObj>(drawInfo));
    Objects.push_back(std::make_unique<TDrawGoldLineObj>(drawInfo));
    Objects.push_back(std::make_unique<TDrawPLineObj>(drawInfo));
    Objects.push_back(std::make_unique<TDrawGanLineObj>(drawInfo));
    Objects.push_back(std::make_unique<TDrawTextObj>(drawInfo));
    drawInfo->OnCodeChange = [this] { CodeChanged(); };
    TextObject().OnTextChanged = [this] { SaveShown(); };
}

TDrawCenter::~TDrawCenter() = default;

TDrawTextObj& TDrawCenter::TextObject() {
    return static_cast<TDrawTextObj&>(*Objects.back());
}

void TDrawCenter::SetCanvas(QPainter* painter) {
    Canvas = painter;
    for (auto& o : Objects) o->Canvas = painter;
}

bool TDrawCenter::Selected() const {
    for (const auto& o : Objects)
        if (o->SelIndex >= 0) return true;
    return false;
}

void TDrawCenter::SetTool(int tool) {
    // Example: SetTool(9) gives kOff and SetTool(3) gives kGold. Clearing buttonDown_ keeps a drag
    // from carrying over to the new tool.
    Tool = static_cast<uint8_t>(tool >= kOff && tool <= kText ? tool : int{kOff});
    buttonDown_ = false;
    if (Tool != kOff) return;
    TextObject().CloseEditor();
    TSurfacePainter painter(*this);
    for (auto& o : Objects) o->Unselect();
}

void TDrawCenter::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (button != Qt::LeftButton || Tool == kOff) return;
    buttonDown_ = true;
    edited_ = false;
    TSurfacePainter painter(*this);
    // What lies under the mouse decides which selections stay.
    HitTest(x, y);
    // Selections are dropped in every object that reports no hit at this point.
    for (auto& o : Objects)
        if (o->SelIndex >= 0 && o->HitIndex < 0) o->Unselect();
    LastX = x;
    LastY = y;
    if (IsFigureTool()) {
        Object(Tool).BeginCreate(button, shift, x, y);
        return;
    }
    // With the select tool every selection is dropped, then each object's hit figure is erased and
    // drawn again with SelIndex set, so it reappears in its selected look; several objects can end
    // up selected.
    for (auto& o : Objects) o->Unselect();
    for (auto& o : Objects) {
        if (o->HitIndex < 0) continue;
        o->SyncX();
        o->DrawItem(o->HitIndex);
        o->SelIndex = o->HitIndex;
        o->DrawItem(o->SelIndex);
    }
}

void TDrawCenter::MouseMove(Qt::KeyboardModifiers shift, int x, int y) {
    if (buttonDown_)
        MouseDrag(shift, x, y);
    else
        LastHit = HitTest(x, y);
}

void TDrawCenter::MouseDrag(Qt::KeyboardModifiers shift, int x, int y) {
    if (IsFigureTool()) {
        TSurfacePainter painter(*this);
        Object(Tool).DragCreate(shift, x, y);
        return;
    }
    if (Tool != kSelect || !DrawInfo->InPlot(x, y) || !Selected()) return;
    TSurfacePainter painter(*this);
    // Whole-figure moves use the step since the last moved point: pressed at (100, 50) and dragged
    // to (110, 55) gives MoveBy(+10, +5) and LastX 110. Handle moves take the absolute point and
    // leave LastX.
    const int dx = x - LastX, dy = y - LastY;
    bool moved = false;
    for (auto& o : Objects) {
        const int s = o->SelIndex;
        if (s < 0) continue;
        o->DrawItem(s);
        if (o->Mode == TDrawHit::Move) {
            o->MoveBy(s, dx, dy);
            moved = true;
        } else if (o->Mode != TDrawHit::None) {
            o->MoveHandle(s, x, o->Mode, y);
        }
        o->DrawItem(s);
    }
    if (moved) {
        LastX = x;
        LastY = y;
    }
    // Set whenever this point is reached, even if no figure had a move mode, so MouseUp then
    // saves.
    edited_ = true;
}

void TDrawCenter::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    buttonDown_ = false;
    if (!IsFigureTool()) {
        if (edited_) SaveShown();
        edited_ = false;
        return;
    }
    {
        // The block ends the surface painter before the save.
        TSurfacePainter painter(*this);
        Object(Tool).EndCreate(x, y);
    }
    // Texts are saved through OnTextChanged once the editor accepts. After each creation the tool
    // falls back to kSelect.
    if (Tool != kText) SaveShown();
    Tool = kSelect;
}

std::string_view TDrawCenter::HitTest(int x, int y) {
    std::string_view found;
    // Every object is asked, even after a hit, because each records its own HitIndex and Mode for
    // MouseDown.
    for (auto& o : Objects) {
        const std::string_view name = o->HitTest(x, y);
        if (found.empty()) found = name;
    }
    return found;
}

void TDrawCenter::DeleteSelected() {
    TSurfacePainter painter(*this);
    for (auto& o : Objects) {
        if (o->SelIndex < 0) continue;
        o->DeleteSelected();
        SaveShown();
        return;
    }
}

void TDrawCenter::ClearAll() {
    for (auto& o : Objects) o->ClearAll();
    if (store_) store_->ClearAll();
}

void TDrawCenter::CodeChanged() {
    TextObject().CloseEditor();
    for (auto& o : Objects) {
        // Each object finds the new code's entry, and its selection and hit indexes are reset
        // before the stored figures are added.
        o->StockIndex = o->FindStock(DrawInfo->Code);
        o->SelIndex = o->HitIndex = -1;
    }
    followPending_ = true;
    LoadStored();
}

void TDrawCenter::SetStore(TFigureStore* store) {
    store_ = store;
    loaded_.clear();
    LoadStored();
}

namespace {

// Appends stored figures to the current code's entry, creating it as CurrentItems does; the cast
// relies on the object index matching F.
template <typename F> void AddFigures(TBaseDrawObject& object, const std::vector<F>& stored) {
    if (stored.empty()) return;
    auto& list = static_cast<TDrawObjectList<F>&>(object);
    if (list.StockIndex < 0) {
        list.Stocks.push_back({list.DrawInfo->Code, {}});
        list.StockIndex = list.StockCount() - 1;
    }
    auto& items = list.Stocks[static_cast<std::size_t>(list.StockIndex)].Items;
    items.insert(items.end(), stored.begin(), stored.end());
}

template <typename F> std::vector<F> ShownOf(TBaseDrawObject& object) {
    auto& list = static_cast<TDrawObjectList<F>&>(object);
    return list.StockIndex < 0 ? std::vector<F>{} : list.Stocks[static_cast<std::size_t>(list.StockIndex)].Items;
}

} // namespace

void TDrawCenter::LoadStored() {
    const int32_t code = DrawInfo->Code;
    // A code is tried once per store: insert's second is false on later calls, even when the first
    // Load failed or found nothing.
    if (!store_ || code == 0 || !loaded_.insert(code).second) return;
    TSecurityFigures stored;
    if (!store_->Load(code, stored) || stored.Empty()) return;
    AddFigures(*Objects[0], stored.Lines);
    AddFigures(*Objects[1], stored.Golds);
    AddFigures(*Objects[2], stored.Channels);
    AddFigures(*Objects[3], stored.Gans);
    AddFigures(*Objects[4], stored.Texts);
    followPending_ = true;
}

TSecurityFigures TDrawCenter::ShownFigures() {
    TSecurityFigures f;
    f.Lines = ShownOf<TLineFigure>(*Objects[0]);
    f.Golds = ShownOf<TGoldFigure>(*Objects[1]);
    f.Channels = ShownOf<TChannelFigure>(*Objects[2]);
    f.Gans = ShownOf<TGanFigure>(*Objects[3]);
    f.Texts = ShownOf<TTextFigure>(*Objects[4]);
    return f;
}

void TDrawCenter::SaveShown() {
    if (store_ && DrawInfo->Code != 0) store_->Save(DrawInfo->Code, ShownFigures());
}

void TDrawCenter::SetOwnerForm(QWidget* form) {
    TextObject().OwnerForm = form;
}

void TDrawCenter::Paint(QPainter& painter, const TKLineGeometry& view, int32_t code,
                        std::span<const uint32_t> dates) {
    DrawInfo->SetGeometry(view);
    DrawInfo->SetDates(dates);
    // A changed code reaches CodeChanged through OnCodeChange here, which sets followPending_, so
    // the new security's figures follow the dates in this same paint.
    if (DrawInfo->Code != code) DrawInfo->SetCode(code);
    if (followPending_) {
        followPending_ = false;
        for (auto& o : Objects) o->FollowDates();
    }
    // The previous canvas comes back afterwards, so a surface painter that is active keeps its
    // canvas.
    QPainter* previous = Canvas;
    SetCanvas(&painter);
    DrawAll();
    SetCanvas(previous);
}

void TDrawCenter::DrawAll() {
    for (auto& o : Objects) o->DrawAll();
}

} // namespace sorvik
