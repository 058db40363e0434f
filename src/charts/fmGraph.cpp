#include "charts/fmGraph.h"

#include "charts/HistoryGraph.h"
#include "charts/fmQuanInfo.h"
#include "datacenter/DataCenter.h"
#include "ui/IControlCenter.h"
#include "ui/MsgDefs.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>

#include <algorithm>

namespace sorvik {

TfrmGraph::TfrmGraph(QWidget* parent, TDataCenter* dataCenter, const TTechParam* params)
    : TfrmBaseMDI(TChildWindowType::cwtGraph, parent, dataCenter),
      Holder(std::make_unique<TGraphHolder>(nullptr, params)) {
    setWindowTitle(QStringLiteral("分时走势"));
    setMouseTracking(true);
    Holder->DataCenter = DataCenter;
    Holder->Init(kShanghaiIndex);
    Holder->SetBounds(rect());
    Holder->SetDrawOwner(this);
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

void TfrmGraph::paintEvent(QPaintEvent*) {
    setWindowTitle(CaptionText());
    Holder->SetColors(Colors);
    QPainter painter(this);
    Holder->Canvas = &painter;
    Holder->Paint();
    Holder->Canvas = nullptr;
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
    Holder->NeedsRepaint = false;
    Holder->MouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
    if (Holder->NeedsRepaint) RequestRepaint();
}

void TfrmGraph::wheelEvent(QWheelEvent* event) {
    // Shift turns vertical wheels into horizontal ones on some platforms: take whichever moved.
    const QPoint delta = event->angleDelta();
    wheelRest_ += delta.y() != 0 ? delta.y() : delta.x();
    const int notches = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0 &&
        Holder->Wheel(static_cast<int>(event->position().x()), notches, event->modifiers()))
        RequestRepaint();
    event->accept();
}

void TfrmGraph::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    MouseX = at.x();
    MouseY = at.y();
    Holder->NeedsRepaint = false;
    Holder->MouseMove(this, event->modifiers(), at.x(), at.y());
    setCursor(CursorShapeOf(Holder->PointerShape));
    if (Holder->NeedsRepaint) RequestRepaint();
}

void TfrmGraph::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        if (CtrlCenter) CtrlCenter->ResetKLine();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    Holder->MouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
    if (Holder->DrawTool() != 0 && CtrlCenter)
        CtrlCenter->SelectDrawTool(Holder->DrawTool());
    else if (Holder->NeedsRepaint)
        RequestRepaint();
}

void TfrmGraph::mouseDoubleClickEvent(QMouseEvent*) {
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
    if (DataCenter->CodeTable().FindRow(code) < 0) return;
    const TStockData stock = DataCenter->GetStock(code, 0);
    TfrmQuanInfo dialog(this);
    dialog.StockCode = stock.Code;
    std::copy(std::begin(stock.Name), std::end(stock.Name), dialog.StockName);
    dialog.SetQuans(stock.Quans);
    dialog.SelectedEvent = event;
    if (OnShowQuanInfo)
        OnShowQuanInfo(dialog);
    else
        dialog.exec();
}

void TfrmGraph::keyPressEvent(QKeyEvent* event) {
    QWidget* focus = focusWidget();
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
