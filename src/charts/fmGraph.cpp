/*
 * Hosts one TGraphHolder and shows it through an off-screen image. RenderFrame has the holder
 * paint into frame_, and paintEvent copies frame_ onto the window. Mouse, wheel and double-click
 * events go to the holder, and the holder's flags afterwards pick the follow-up. NeedsRepaint
 * posts WM_CHILD_REPAINT, which marks a full repaint as pending, while changed drawings only
 * schedule an update that reuses frame_. Picture, the clipboard copy and SavePicture all read
 * frame_, repainting it first when a full repaint is pending or the pixel size has changed.
 */
#include "charts/fmGraph.h"

#include "charts/HistoryGraph.h"
#include "charts/fmQuanInfo.h"
#include "datacenter/DataCenter.h"
#include "ui/IControlCenter.h"
#include "ui/MsgDefs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>

#include <algorithm>

namespace sorvik {

// The holder starts on the Shanghai index, paints into frame_ on this window's behalf, and asks
// for that code's minutes at once.
TfrmGraph::TfrmGraph(QWidget* parent, TDataCenter* dataCenter, const TTechParam* params)
    : TfrmBaseMDI(TChildWindowType::cwtGraph, parent, dataCenter),
      Holder(std::make_unique<TGraphHolder>(nullptr, params)) {
    setWindowTitle(QStringLiteral("分时走势"));
    setMouseTracking(true);
    Holder->DataCenter = DataCenter;
    Holder->Init(kShanghaiIndex);
    Holder->SetBounds(rect());
    Holder->SetDrawOwner(this);
    Holder->SetDrawSurface(&frame_);
    DataCenter->SetCurrent(kShanghaiIndex);
    tmrRefresh.setInterval(kRefreshInterval);
    Holder->RequestCodeMinutes();
}

TfrmGraph::~TfrmGraph() = default;

void TfrmGraph::RefreshData() {
    Holder->RequestData();
}

QString TfrmGraph::CaptionText() const {
    return (Holder->ChartKind == 0 ? QStringLiteral("分时走势 :: ") : QStringLiteral("历史Ｋ线 :: ")) +
           Holder->Name;
}

bool TfrmGraph::event(QEvent* event) {
    // Only marks a full repaint as pending. A later ShowDrawings will then not downgrade it to
    // drawings-only, and Picture will render first.
    if (IsMessage(event, WM_CHILD_REPAINT)) fullPending_ = true;
    return TfrmBaseMDI::event(event);
}

void TfrmGraph::RenderFrame() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    setWindowTitle(CaptionText());
    Holder->SetColors(Colors);
    // The image is reallocated only when the pixel size changes; otherwise the old one is refilled
    // and reused.
    if (frame_.size() != pixels) {
        // A format with raster operations, for the figures drawn exclusive-or onto it.
        frame_ = QImage(pixels, QImage::Format_RGB32);
        frame_.setDevicePixelRatio(ratio);
    }
    frame_.fill(Colors[Background]);
    QPainter painter(&frame_);
    // Canvas points at the local painter only while Paint runs, because that painter is destroyed
    // when this function returns.
    Holder->Canvas = &painter;
    Holder->Paint();
    Holder->Canvas = nullptr;
}

void TfrmGraph::paintEvent(QPaintEvent*) {
    // A full render happens unless only drawings changed and the image still matches the window's
    // pixel size. Both flags clear after any paint.
    if (!drawingsOnly_ || frame_.size() != size() * devicePixelRatioF()) RenderFrame();
    drawingsOnly_ = fullPending_ = false;
    QPainter(this).drawImage(0, 0, frame_);
}

QImage TfrmGraph::Picture() {
    // Unlike paintEvent, a render here is forced only by a pending full repaint or a size change,
    // so a drawings-only state reuses the image as it is.
    if (fullPending_ || frame_.size() != size() * devicePixelRatioF()) RenderFrame();
    fullPending_ = false;
    // Returns a deep copy, so later paints do not alter the picture handed out.
    return frame_.copy();
}

bool TfrmGraph::SavePicture(const QString& path) {
    return Picture().save(path, "PNG");
}

void TfrmGraph::ShowDrawings() {
    // A pending full repaint wins: drawingsOnly_ stays false, so paintEvent renders everything.
    if (!fullPending_) drawingsOnly_ = true;
    update();
}

void TfrmGraph::resizeEvent(QResizeEvent* event) {
    TfrmBaseMDI::resizeEvent(event);
    Holder->SetBounds(rect());
    update();
}

void TfrmGraph::RequestRepaint() {
    PostMessage(this, WM_CHILD_REPAINT);
}

void TfrmGraph::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    // NeedsRepaint is cleared first, so afterwards it tells whether this event alone asked for a
    // repaint.
    Holder->NeedsRepaint = false;
    Holder->MouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
    // A full repaint takes precedence; the holder is then not asked about changed drawings.
    if (Holder->NeedsRepaint)
        RequestRepaint();
    else if (Holder->TakeDrawingsChanged())
        ShowDrawings();
}

void TfrmGraph::wheelEvent(QWheelEvent* event) {
    // Shift turns vertical wheels into horizontal ones on some platforms: take whichever moved.
    const QPoint delta = event->angleDelta();
    // Example: three touchpad deltas of 40 add up to 120, giving one notch and a rest of 0. A
    // delta of -200 gives -1 notch and a rest of -80, since integer division truncates toward
    // zero.
    wheelRest_ += delta.y() != 0 ? delta.y() : delta.x();
    const int notches = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0 &&
        Holder->Wheel(static_cast<int>(event->position().x()), notches, event->modifiers()))
        RequestRepaint();
    // The event is accepted even with no whole notch, so it does not reach the parent.
    event->accept();
}

void TfrmGraph::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Stored for the double-click handler, which uses the last move position rather than the
    // event's own.
    MouseX = at.x();
    MouseY = at.y();
    Holder->NeedsRepaint = false;
    Holder->MouseMove(this, event->modifiers(), at.x(), at.y());
    setCursor(CursorShapeOf(Holder->PointerShape));
    if (Holder->NeedsRepaint)
        RequestRepaint();
    else if (Holder->TakeDrawingsChanged())
        ShowDrawings();
}

void TfrmGraph::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A right-button release resets the K-line through the control centre and never reaches the
    // holder.
    if (event->button() == Qt::RightButton) {
        if (CtrlCenter) CtrlCenter->ResetKLine();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    Holder->MouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
    // While a drawing tool is active, the control centre is told which tool it is, and no full
    // repaint is posted even if NeedsRepaint is set.
    if (Holder->DrawTool() != 0) {
        if (CtrlCenter) CtrlCenter->SelectDrawTool(Holder->DrawTool());
        if (Holder->TakeDrawingsChanged()) ShowDrawings();
    } else if (Holder->NeedsRepaint) {
        RequestRepaint();
    }
}

void TfrmGraph::mouseDoubleClickEvent(QMouseEvent*) {
    // Outcomes are checked in this order: an ex-rights marker, a request for deals, a repaint,
    // then a legend hit in the K-line chart (ChartKind 1), which opens that indicator's settings.
    Holder->DblClick(this, MouseX, MouseY);
    if (Holder->MarkerHit) {
        ShowQuanInfo(Holder->MarkerIndex);
    } else if (Holder->OpenDeals) {
        if (CtrlCenter) CtrlCenter->ShowDeals();
    } else if (Holder->NeedsRepaint)
        RequestRepaint();
    else if (Holder->ChartKind == 1 && !Holder->MarkerHit && Holder->LegendHit &&
             !Holder->LegendName.isEmpty() && CtrlCenter)
        CtrlCenter->ConfigureIndicator(Holder->LegendName.toStdString());
}

void TfrmGraph::ShowQuanInfo(int32_t event) {
    const int32_t code = Holder->Code;
    // Nothing opens for a code that is not in the code table.
    if (DataCenter->CodeTable().FindRow(code) < 0) return;
    const TStockData stock = DataCenter->GetStock(code, 0);
    TfrmQuanInfo dialog(this);
    dialog.StockCode = stock.Code;
    std::copy(std::begin(stock.Name), std::end(stock.Name), dialog.StockName);
    dialog.SetQuans(stock.Quans);
    dialog.SelectedEvent = event;
    // The hook, when set, replaces the modal exec. The dialog is a local variable, so the hook
    // must finish with it before returning.
    if (OnShowQuanInfo)
        OnShowQuanInfo(dialog);
    else
        dialog.exec();
}

void TfrmGraph::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setImage(Picture());
        return;
    }
    QWidget* focus = focusWidget();
    // Keys typed into a child line, rich-text or plain-text editor bypass the base window's key
    // handling.
    const bool editing = focus && focus != this &&
                         (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                          qobject_cast<QPlainTextEdit*>(focus));
    if (editing)
        QWidget::keyPressEvent(event);
    else
        TfrmBaseMDI::keyPressEvent(event);
}

bool TfrmGraph::focusNextPrevChild(bool) {
    return false;
}

} // namespace sorvik
