/*
 * Builds the exit question as a fixed-size dialog: a centred question above 确定, which accepts, and
 * 返回, which rejects. 返回 is the default button, so Enter keeps the client running.
 */
#include "shell/fmExit.h"

#include "ui/WindowKinds.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorvik {

TfrmExit::TfrmExit(QWidget* owner) : QDialog(owner, kDialogWindowFlags) {
    setWindowTitle(QStringLiteral("提示"));
    setWindowOpacity(220 / 255.0);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* question = new QLabel(QStringLiteral("您确定要退出本系统吗？"), this);
    question->setAlignment(Qt::AlignCenter);
    layout->addWidget(question);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("返回"), this);
    btnCancel->setDefault(true);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
    // adjustSize runs first so rect() holds the final size; the dialog's centre is then put on its
    // owner's centre.
    if (owner) move(owner->geometry().center() - rect().center());
}

} // namespace sorvik
