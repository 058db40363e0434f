/*
 * Builds the group-edit hint window as a fixed-size silver tool window holding one red label, and
 * sends its keys on to the control center. SetComment keeps the text and shrinks the label to fit
 * it; the label stays anchored at (104, 16), so longer text grows to the right and downwards.
 */
#include "shell/fmComments.h"

#include "shell/ControlCenter.h"
#include "ui/DrawUtils.h"
#include "ui/VirtualKey.h"

#include <QKeyEvent>
#include <QPainter>

namespace sorvik {

TfrmComments::TfrmComments(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBase(parent, dataCenter, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setFixedSize(kWidth, kHeight);
    setWindowOpacity(230 / 255.0);
    // The silver palette only shows because the background is auto-filled; paintEvent then draws
    // just the frame.
    setAutoFillBackground(true);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(silver);
    setFocusPolicy(Qt::StrongFocus);

    lblComments = new QLabel(this);
    lblComments->setAttribute(Qt::WA_TranslucentBackground);
    lblComments->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = ClassicFont(QStringLiteral("楷体_GB2312"), 16);
    // The pixel size replaces the size the font was built with, so the text is 21 pixels tall on
    // any screen.
    font.setPixelSize(21);
    lblComments->setFont(font);
    QPalette red = lblComments->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblComments->setPalette(red);
    lblComments->move(104, 16);
}

void TfrmComments::SetComment(const std::string& text) {
    Comment = text;
    lblComments->setText(QString::fromStdString(text));
    lblComments->adjustSize();
}

void TfrmComments::keyPressEvent(QKeyEvent* event) {
    // Keys that have no virtual-key equivalent (0) are dropped, and no key is passed to the base
    // class.
    uint16_t key = VirtualKeyOf(*event);
    if (key != 0) TControlCenterFactory::GetControlCenter().KeyDown(key, ShiftStateOf(event->modifiers()));
}

// A white frame around the client area, as the child windows frame theirs.
void TfrmComments::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawRect(painter, 0, 0, width(), height() + 1, Qt::white);
}

} // namespace sorvik
