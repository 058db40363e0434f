#pragma once
// The question asked before the client closes: 确定 closes, 返回 or Escape keeps it running.
#include <QDialog>

class QPushButton;

namespace sorvik {

class TfrmExit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExit(QWidget* owner);

    QPushButton* btnOK;
    QPushButton* btnCancel;
};

} // namespace sorvik
