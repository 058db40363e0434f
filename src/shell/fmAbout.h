#pragma once
// The About box: the product picture, name, edition and version; 确定, Enter or Escape close it.
#include <QDialog>

class QPushButton;

namespace sorvik {

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner);

    QPushButton* btnOK;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace sorvik
