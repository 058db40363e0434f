#pragma once
// The hint window of the quote table's group-edit mode: borderless, always on top, slightly
// transparent, showing two lines of red text. Keys typed while it has the focus go to the control
// center like those of any child window, so codes can be typed into the keyboard wizard.
#include "ui/fmBase.h"

#include <QLabel>

#include <string>

namespace sorvik {

class TfrmComments : public TfrmBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 474;
    static constexpr int kHeight = 73;

    explicit TfrmComments(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);

    void SetComment(const std::string& text);

    std::string Comment;
    QLabel* lblComments;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace sorvik
