#pragma once
// The security box of the trade dialog: while it is a free text box, its list drops down padded with
// blank rows to at least five, so a short match list does not open as a sliver.
#include <QComboBox>

namespace sorvik {

class TSearchBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kMinRows = 5;

    using QComboBox::QComboBox;

    void showPopup() override;
};

} // namespace sorvik
