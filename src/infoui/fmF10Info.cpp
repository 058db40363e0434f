/*
 * Shows the current stock's company text in a read-only edit that covers the window except for a
 * one-pixel frame. ShowInfo fills the edit on every show and on every child-repaint message: it
 * reloads the theme colours, clears the edit, then loads the text file if it exists. When the
 * file's date is not today, it also asks the data center for a newer copy. With no file and a
 * connection, it shows the waiting line and asks. Every key other than PageUp and PageDown goes to
 * the base window.
 */
#include "infoui/fmF10Info.h"

#include "datacenter/DataCenter.h"
#include "ui/RichText.h"
#include "market/TypeDefs.h"
#include "platform/GbkText.h"
#include "ui/DrawUtils.h"
#include "ui/MsgDefs.h"

#include <QDate>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace sorvik {

TfrmF10Info::TfrmF10Info(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBaseMDI(TChildWindowType::cwtF10Info, parent, dataCenter), edtDisplay(new QTextEdit(this)) {
    setObjectName(QStringLiteral("frmF10Info"));
    edtDisplay->setObjectName(QStringLiteral("edtDisplay"));
    edtDisplay->setReadOnly(true);
    edtDisplay->setFrameShape(QFrame::NoFrame);
    edtDisplay->setFont(ClassicFont(QStringLiteral("宋体"), 9));
    // PageUp and PageDown scroll the text; the edit passes every other key on to this window.
    edtDisplay->setFocusProxy(this);
    // The viewport gets the same proxy, so a click on the text gives focus to this window and keys
    // still reach keyPressEvent.
    edtDisplay->viewport()->setFocusProxy(this);
    tmrRefresh.setInterval(kRefreshInterval);
}

void TfrmF10Info::RefreshData() {
    DataCenter->RequestNow(kShanghaiIndex);
    DataCenter->RequestNow(kShenzhenIndex);
}

void TfrmF10Info::ShowInfo() {
    // Colours are fetched on every fill, so a theme change shows on the next show or repaint
    // message.
    Colors = Theme->Colors();
    QPalette palette = edtDisplay->palette();
    palette.setColor(QPalette::Base, Colors[Background]);
    palette.setColor(QPalette::Text, Colors[GridNumberText]);
    edtDisplay->setPalette(palette);
    // Clearing first means an early return or a missing file offline leaves the edit empty, not
    // holding the previous stock's text.
    edtDisplay->clear();
    const int32_t code = DataCenter->CurrentCode();
    const std::string display = TDataCenter::DisplayCodeOf(code);
    // A non-positive code or one without a display code leaves the title unchanged as well.
    if (code <= 0 || display.empty()) return;
    setWindowTitle(QString::fromStdString(GbkToUtf8(DataCenter->NameOf(code))) +
                   QStringLiteral(" :: 公司资料"));
    const std::string file = DataCenter->AppDir() + "data/info/" + display + ".txt";
    const QFileInfo info(QString::fromStdString(file));
    if (info.exists()) {
        TRichText::Load(*edtDisplay->document(), file, Colors[GridNumberText], edtDisplay->font());
        // A text from an earlier day stays on screen while the newer copy is requested.
        if (info.lastModified().date() != QDate::currentDate()) DataCenter->RequestInfo(code);
    } else if (DataCenter->Online()) {
        edtDisplay->setPlainText(QString::fromUtf8(kWaitingLine));
        DataCenter->RequestInfo(code);
    }
}

bool TfrmF10Info::event(QEvent* e) {
    // After ShowInfo the message still goes to the base handler, whose result is returned.
    if (IsMessage(e, WM_CHILD_REPAINT)) ShowInfo();
    return TfrmBaseMDI::event(e);
}

void TfrmF10Info::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown) {
        // Scrolls the edit by one page through its own scroll bar.
        edtDisplay->verticalScrollBar()->triggerAction(e->key() == Qt::Key_PageUp
                                                           ? QAbstractSlider::SliderPageStepSub
                                                           : QAbstractSlider::SliderPageStepAdd);
        e->accept();
        return;
    }
    TfrmBaseMDI::keyPressEvent(e);
}

void TfrmF10Info::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    FillRectColor(painter, rect(), Colors[Background]);
    // Passing height()+1 puts the bottom edge below the window, so only the top, left and right
    // lines show around the edit. For example, in a 300x200 window the edit sits at (1,1) with
    // size 298x199 and reaches the bottom row.
    DrawRect(painter, 0, 0, width(), height() + 1, Colors[FrameLine]);
}

void TfrmF10Info::resizeEvent(QResizeEvent* e) {
    TfrmBaseMDI::resizeEvent(e);
    // The clamps keep the size non-negative when the window is narrower than 2 or shorter than 1
    // pixel.
    edtDisplay->setGeometry(1, 1, std::max(width() - 2, 0), std::max(height() - 1, 0));
}

void TfrmF10Info::showEvent(QShowEvent* e) {
    TfrmBaseMDI::showEvent(e);
    ShowInfo();
}

} // namespace sorvik
