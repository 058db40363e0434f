/*
 * Builds the About box as a fixed-size vertical column: a painted picture, three centred labels
 * and a default OK button, all children of the dialog. The OK button, Enter, Return and Escape all
 * accept the dialog, so the caller gets Accepted however the box is closed.
 */
#include "shell/fmAbout.h"

#include "shell/fmSplash.h"
#include "ui/WindowKinds.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorvik {

namespace {

// A widget of fixed size whose only job is to paint the product picture across its whole area on
// every repaint; the fixed size lets the fixed-size layout reserve room for it.
class TPicture : public QWidget {
public:
    explicit TPicture(QWidget* parent) : QWidget(parent) { setFixedSize(286, 150); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        PaintProductPicture(painter, rect());
    }
};

} // namespace

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner, kDialogWindowFlags) {
    setWindowTitle(QStringLiteral("关于"));
    // 220 of 255 leaves the box about 86 percent opaque.
    setWindowOpacity(220 / 255.0);
    auto* layout = new QVBoxLayout(this);
    // The dialog takes the layout's size hint and cannot be resized, so no explicit resize is
    // needed.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new TPicture(this), 0, Qt::AlignHCenter);
    auto* name = new QLabel(QStringLiteral("证券分析系统"), this);
    auto* edition = new QLabel(QStringLiteral("Tarvo版XP"), this);
    edition->setStyleSheet(QStringLiteral("color: red;"));
    auto* version = new QLabel(QStringLiteral("2001-1112版"), this);
    version->setStyleSheet(QStringLiteral("color: navy;"));
    for (QLabel* label : {name, edition, version}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setDefault(true);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Escape accepts here instead of rejecting, so the result is the same as the OK button; other keys
// go the usual way.
void TfrmAbout::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape)
        accept();
    else
        QDialog::keyPressEvent(event);
}

} // namespace sorvik
