/*
 * Builds the news dialog: a fixed-size, always-on-top tool window with a read-only text pane above
 * a link label, centred on an optional widget. The text is loaded only if the file exists;
 * otherwise the pane stays empty. A single-shot timer accepts the dialog after CloseInterval
 * milliseconds, and any key or a mouse press on the pane accepts it sooner.
 */
#include "infoui/fmHotInfo.h"

#include "ui/RichText.h"
#include "ui/DrawUtils.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>

namespace sorvik {

TfrmHotinfo::TfrmHotinfo(const std::string& appDir, const std::string& fileName, const QString& homeUrl,
                         QWidget* center)
    : QDialog(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), HomeUrl(homeUrl),
      edtContent(new QTextEdit(this)), RzURLLabel1(new QLabel(this)) {
    setObjectName(QStringLiteral("frmHotinfo"));
    setWindowTitle(QStringLiteral("最新信息"));
    // 235/255 is about 0.92, a slightly see-through window.
    setWindowOpacity(235.0 / 255.0);
    setFixedSize(kWidth, kHeight);
    if (center) move(center->geometry().center() - rect().center());

    edtContent->setObjectName(QStringLiteral("edtContent"));
    edtContent->setReadOnly(true);
    edtContent->setFrameShape(QFrame::Box);
    edtContent->setFrameShadow(QFrame::Plain);
    edtContent->setGeometry(0, 0, kWidth, kContentHeight);
    // Keys reach the window (they close it); a mouse button on the text closes it too.
    edtContent->setFocusPolicy(Qt::NoFocus);
    // The filter sits on the viewport because the viewport, not the edit, receives the mouse
    // presses.
    edtContent->viewport()->installEventFilter(this);

    RzURLLabel1->setObjectName(QStringLiteral("RzURLLabel1"));
    RzURLLabel1->setFont(ClassicFont(QStringLiteral("宋体"), 11));
    RzURLLabel1->setText(QStringLiteral("<a href=\"%1\">Marvex网站</a>").arg(HomeUrl.toHtmlEscaped()));
    RzURLLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    RzURLLabel1->adjustSize();
    // Places the label 8 pixels from the right and centres it in the 24-pixel strip below the pane
    // (289 - 265).
    RzURLLabel1->move(kWidth - RzURLLabel1->width() - 8,
                      kContentHeight + (kHeight - kContentHeight - RzURLLabel1->height()) / 2);
    connect(RzURLLabel1, &QLabel::linkActivated, this, [this](const QString& url) {
        // OnOpenUrl is checked at click time, so it may be set after construction.
        if (OnOpenUrl)
            OnOpenUrl(url);
        else
            QDesktopServices::openUrl(QUrl(url));
    });

    // FileName is set even when the file does not exist.
    FileName = appDir + "data/sys/" + (fileName.empty() ? std::string("hotinfo.rtf") : fileName);
    if (QFileInfo::exists(QString::fromStdString(FileName))) {
        const QPalette palette = edtContent->palette();
        TRichText::Load(*edtContent->document(), FileName, palette.color(QPalette::Text), edtContent->font());
    }
    tmrClose.setSingleShot(true);
    connect(&tmrClose, &QTimer::timeout, this, &QDialog::accept);
    // The countdown starts here at construction, not when the dialog is shown.
    SetCloseInterval(kCloseInterval);
    setFocusPolicy(Qt::StrongFocus);
}

void TfrmHotinfo::SetCloseInterval(int ms) {
    // Stopping first means each call restarts the full interval.
    tmrClose.stop();
    CloseInterval = ms;
    tmrClose.setInterval(ms);
    tmrClose.start();
}

bool TfrmHotinfo::eventFilter(QObject* watched, QEvent* e) {
    if (watched == edtContent->viewport() && e->type() == QEvent::MouseButtonPress) {
        accept();
        // Returning true consumes the press, so the edit never sees it.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmHotinfo::keyPressEvent(QKeyEvent* e) {
    // Every key closes the dialog, Escape included.
    e->accept();
    accept();
}

} // namespace sorvik
