#pragma once
// The section caption of the account forms: a small box, the caption, and a rule with its shadow line
// running from the caption's end to the right edge.
#include <QColor>
#include <QWidget>

namespace sorvik {

struct TLabConfig {
    int BoxSize = 8;
    QColor BoxColor{0x31, 0x6A, 0xC5};
    QColor BoxBorder{0x00, 0x2D, 0x96};
    int CapLeft = 14;
    bool FontShadow = false;
    QColor LineColor{0x7F, 0x9D, 0xB9};
    QColor LineShadow{Qt::white};
    int LineGap = 1;
};

class TtcmLabel : public QWidget {
    Q_OBJECT
public:
    explicit TtcmLabel(const QString& caption, QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    TLabConfig Config;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

} // namespace sorvik
