#include "infoui/fmChart.h"

#include "datacenter/DataCenter.h"
#include "market/TypeDefs.h"
#include "platform/GbkText.h"
#include "ui/DrawUtils.h"
#include "ui/IControlCenter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace sorvik {
namespace {

QString GbkField(const char* field, std::size_t width) {
    return QString::fromStdString(GbkToUtf8(FieldText(field, width)));
}

QString PriceText(float price) {
    return QString::number(static_cast<double>(price), 'f', 2).rightJustified(6, QLatin1Char(' '));
}

// Ranking 4 holds whole numbers; the others two decimals.
QString RankingValueText(int ranking, float value) {
    return ranking == 4 ? QString::number(static_cast<double>(value), 'f', 0).rightJustified(9, QLatin1Char(' '))
                        : QString::number(static_cast<double>(value), 'f', 2).rightJustified(8, QLatin1Char(' '));
}

bool ValueInValueColor(int ranking) { return ranking >= 4 && ranking <= 6; }

} // namespace

TfrmChart::TfrmChart(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBaseMDI(TChildWindowType::cwtChart, parent, dataCenter), barScroll(new QScrollBar(Qt::Vertical, this)) {
    setObjectName(QStringLiteral("frmChart"));
    // The board paints every pixel: scrolled pixels stay valid and only the freed band is repainted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    barScroll->setObjectName(QStringLiteral("barScroll"));
    barScroll->setFocusPolicy(Qt::NoFocus);
    barScroll->setRange(0, 0);
    connect(barScroll, &QScrollBar::valueChanged, this, &TfrmChart::barScrollChange);
    tmrRefresh.setInterval(kRefreshInterval);
    SetRankingKey("81");
}

void TfrmChart::RefreshData() {
    DataCenter->ResumeWorker();
    DataCenter->RequestRankings();
    DataCenter->RequestNow(kShanghaiIndex);
    DataCenter->RequestNow(kShenzhenIndex);
}

void TfrmChart::SetRankingKey(const std::string& key) {
    RankingKey = key;
    static const char* const captions[] = {"沪Ａ综合排名", "沪Ｂ综合排名", "深Ａ综合排名", "深Ｂ综合排名"};
    static const char* const keys[] = {"81", "82", "83", "84"};
    QString caption;
    for (int i = 0; i < 4; ++i)
        if (key == keys[i]) caption = QString::fromUtf8(captions[i]);
    setWindowTitle(caption);
}

void TfrmChart::paintEvent(QPaintEvent* event) {
    // After a scroll only the freed band is asked for: lines outside it are not drawn at all.
    const int top = event->rect().top(), bottom = event->rect().bottom();
    DataCenter->GetRankings(RankingKey, Rankings);
    QPainter painter(this);
    FillRectColor(painter, rect(), Colors[Background]);
    DrawRect(painter, 0, 0, width(), height() + 1, Colors[FrameLine]);
    painter.setFont(ClassicFont(QStringLiteral("宋体"), 11));
    const QFontMetrics metrics = painter.fontMetrics();
    const int h = metrics.height();
    for (int i = 0; i < 12; ++i) {
        const int x0 = kColumnWidth * (i / 4), x1 = x0 + kColumnWidth;
        const int y = LineY(11 * (i % 4));
        if (y + 11 * kLineHeight <= top || y > bottom) continue;
        const TSortDataList& list = Rankings.Lists[i];
        const QString title = GbkField(list.Title, sizeof list.Title);
        FillRectColor(painter, QRect(x0 + 5, y + 2, metrics.horizontalAdvance(title), h), Colors[SelectionFill]);
        painter.setPen(Colors[Background]);
        TextOut(painter, x0 + 5, y + 2, title);
        DrawLine(painter, x0 + 5, y + h + 1, x1 - 2, y + h + 1, Colors[SelectionFill]);
        for (int j = 0; j < 10; ++j) {
            const TSortDataEntry& e = list.Entries[j];
            const int yj = y + kLineHeight + kLineHeight * j;
            if ((i == SelectedRanking && j == SelectedItem) || e.Code == 0 || yj > bottom || yj + kLineHeight <= top)
                continue;
            const QColor c = ColorOfChange(Colors, e.Price, e.PrevClose);
            painter.setPen(Colors[QuantityText]);
            TextOut(painter, x0 + 5, yj + 2, GbkField(e.Name, sizeof e.Name));
            painter.setPen(c);
            TextOut(painter, x0 + 81, yj + 2, PriceText(e.Price));
            painter.setPen(ValueInValueColor(i) ? Colors[ValueText] : c);
            TextOutRight(painter, x1 - 5, yj + 2, RankingValueText(i, e.Value));
        }
    }
    DrawRankingItem(&painter, SelectedRanking, SelectedItem, false, true);
}

void TfrmChart::DrawRankingItem(QPainter* canvas, int ranking, int item, bool ensureVisible, bool selected) {
    const int a = kColumnWidth * (ranking / 4), b = a + kColumnWidth;
    const int y = (ranking % 4) * 198 + item * kLineHeight - TopLine * kLineHeight + kLineHeight;
    const TSortDataEntry& e = Rankings.Lists[ranking].Entries[item];
    if (canvas) {
        FillRectColor(*canvas, RectOf(a + 2, y + 1, b - 2, y + 17), Colors[selected ? SelectionFill : Background]);
        if (e.Code != 0) {
            canvas->setPen(Colors[selected ? Background : ValueText]);
            TextOut(*canvas, a + 5, y + 2, GbkField(e.Name, sizeof e.Name));
            canvas->setPen(ColorOfChange(Colors, e.Price, e.PrevClose));
            TextOut(*canvas, a + 81, y + 2, PriceText(e.Price));
            canvas->setPen(ValueInValueColor(ranking) ? Colors[ValueText] : ColorOfChange(Colors, e.Value, 0));
            TextOutRight(*canvas, b - 5, y + 2, RankingValueText(ranking, e.Value));
        }
    }
    SelectedCode = selected ? e.Code : 0;
    if (!ensureVisible) return;
    const int bottom = height();
    int position = barScroll->value();
    if (y + kLineHeight > bottom) {
        position += (y + kLineHeight - bottom + kLineHeight - 1) / kLineHeight;
    } else if (y < 0) {
        position -= (-y + kLineHeight - 1) / kLineHeight;
        // Line 0 is the first title: show it rather than stop one line below.
        if (position == 1) position = 0;
    }
    barScroll->setValue(position);
}

void TfrmChart::MoveSelection(int ranking, int item) {
    DrawRankingItem(nullptr, SelectedRanking, SelectedItem, false, false);
    SelectedRanking = ranking;
    SelectedItem = item;
    DrawRankingItem(nullptr, SelectedRanking, SelectedItem, true, true);
    update();
}

void TfrmChart::OpenSelected() {
    if (SelectedCode <= 0) return;
    DataCenter->SetCurrent(SelectedCode);
    if (CtrlCenter) CtrlCenter->ShowMinuteChart(SelectedCode);
}

bool TfrmChart::KeyDown(int qtKey) {
    int ranking = SelectedRanking, item = SelectedItem;
    const int page = kLines - 1 - barScroll->maximum();
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OpenSelected();
        return true;
    case Qt::Key_PageUp:
        barScroll->setValue(std::max(barScroll->minimum(), barScroll->value() - page));
        return true;
    case Qt::Key_PageDown:
        barScroll->setValue(std::min(barScroll->maximum(), barScroll->value() + page));
        return true;
    case Qt::Key_Up:
        if (--item < 0) {
            item = 9;
            if (--ranking < 0) ranking = 11;
        }
        break;
    case Qt::Key_Down:
        if (++item > 9) {
            item = 0;
            if (++ranking > 11) ranking = 0;
        }
        break;
    case Qt::Key_Left:
        ranking -= 4;
        if (ranking < 0) {
            ranking += 12;
            if (--item < 0) {
                item = 9;
                if (--ranking < 8) ranking = 11;
            }
        }
        break;
    case Qt::Key_Right:
        ranking += 4;
        if (ranking > 11) {
            ranking -= 12;
            if (++item > 9) {
                item = 0;
                if (++ranking > 3) ranking = 0;
            }
        }
        break;
    default:
        return false;
    }
    MoveSelection(ranking, item);
    return true;
}

void TfrmChart::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        if (KeyDown(e->key())) {
            e->accept();
            return;
        }
    }
    TfrmBaseMDI::keyPressEvent(e);
}

void TfrmChart::FormClick(QPoint pos) {
    const int line = pos.y() / kLineHeight + TopLine;
    if (pos.y() < 0 || line % 11 == 0 || line >= kLines) return;
    const int d = pos.x() <= kColumnWidth ? 0 : pos.x() <= 2 * kColumnWidth ? 4 : 8;
    MoveSelection(line / 11 + d, line % 11 - 1);
}

void TfrmChart::FormDblClick() {
    OpenSelected();
}

void TfrmChart::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) FormClick(e->position().toPoint());
    TfrmBaseMDI::mouseReleaseEvent(e);
}

void TfrmChart::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) FormDblClick();
    TfrmBaseMDI::mouseDoubleClickEvent(e);
}

void TfrmChart::FormResize() {
    const int visible = height() / kLineHeight;
    const int max = visible <= kLines ? kLines - visible : 0;
    TopLine = std::min(TopLine, max);
    barScroll->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
    const QSignalBlocker block(barScroll);
    barScroll->setRange(0, max);
    barScroll->setPageStep(std::max(visible - 1, 1));
    barScroll->setValue(TopLine);
    update();
}

void TfrmChart::resizeEvent(QResizeEvent* e) {
    TfrmBaseMDI::resizeEvent(e);
    FormResize();
}

void TfrmChart::barScrollChange(int position) {
    const int delta = position - TopLine;
    if (delta == 0) return;
    TopLine = position;
    // Moves the board's pixels (not the scroll bar); Qt repaints the band that came free.
    scroll(0, -kLineHeight * delta, QRect(0, 0, std::max(width() - kScrollBarWidth, 0), height()));
}

} // namespace sorvik
