/*
 * Draws twelve ranking lists from the data center in three columns of four, each a title line and
 * ten entries, and lets keys and clicks move one selected entry; Enter or a double click opens
 * that entry's code in the minute chart. Every paint fetches the rankings again, while each title
 * and field keeps its prepared text in its own cache slot and is rebuilt only when its characters
 * change. The scroll bar position and TopLine move together, and a scroll shifts pixels so only
 * the freed band is repainted.
 */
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
#include <cstdio>

namespace sorvik {
namespace {

// "##0.00" in 6 characters.
std::string_view PriceText(char (&buffer)[32], float price) {
    // snprintf returns the length it wanted, or a negative number on error; the clamp keeps the
    // view inside the 31 characters the buffer holds.
    const int n = std::snprintf(buffer, sizeof buffer, "%6.2f", static_cast<double>(price));
    return std::string_view(buffer, static_cast<std::size_t>(std::clamp(n, 0, 31)));
}

// Ranking 4 holds whole numbers ("######0" in 9 characters); the others two decimals in 8.
std::string_view RankingValueText(char (&buffer)[32], int ranking, float value) {
    const int n = ranking == 4 ? std::snprintf(buffer, sizeof buffer, "%9.0f", static_cast<double>(value))
                               : std::snprintf(buffer, sizeof buffer, "%8.2f", static_cast<double>(value));
    return std::string_view(buffer, static_cast<std::size_t>(std::clamp(n, 0, 31)));
}

bool ValueInValueColor(int ranking) {
    // Rankings 4 to 6 draw their value in the fixed value colour; the others colour it by the
    // change.
    return ranking >= 4 && ranking <= 6;
}

} // namespace

TfrmChart::TfrmChart(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBaseMDI(TChildWindowType::cwtChart, parent, dataCenter),
      barScroll(new QScrollBar(Qt::Vertical, this)) {
    setObjectName(QStringLiteral("frmChart"));
    // The board paints every pixel: scrolled pixels stay valid and only the freed band is repainted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Crisp text as the classic bitmap font drew it; blending antialiased glyphs cost most of a paint.
    font_ = ClassicFont(QStringLiteral("宋体"), 11);
    font_.setStyleStrategy(QFont::NoAntialias);
    // Twelve lists of 31 cached texts each: one title plus ten entries of three fields.
    texts_.resize(12 * 31);
    barScroll->setObjectName(QStringLiteral("barScroll"));
    barScroll->setFocusPolicy(Qt::NoFocus);
    barScroll->setRange(0, 0);
    connect(barScroll, &QScrollBar::valueChanged, this, &TfrmChart::barScrollChange);
    tmrRefresh.setInterval(kRefreshInterval);
    // Starts on the first list key, so the window has a title before any data arrives.
    SetRankingKey("81");
}

void TfrmChart::RefreshData() {
    // Only asks for data; paintEvent reads whatever rankings have arrived by then.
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

const QStaticText& TfrmChart::Cached(std::size_t slot, std::string_view raw, bool gbk) {
    TCachedText& cached = texts_[slot];
    // Rebuilding only on changed characters lets the unchanged texts of a repaint skip both
    // conversion and layout.
    if (!cached.Valid || cached.Raw != raw) {
        cached.Raw.assign(raw);
        cached.Static.setTextFormat(Qt::PlainText);
        // Names and titles are GBK bytes; the formatted numbers are plain ASCII.
        cached.Static.setText(gbk ? QString::fromStdString(GbkToUtf8(raw))
                                  : QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())));
        cached.Static.prepare(QTransform(), font_);
        cached.Valid = true;
    }
    return cached.Static;
}

void TfrmChart::DrawAt(QPainter& canvas, int x, int y, const QStaticText& text) const {
    canvas.drawStaticText(x, y, text);
}

void TfrmChart::DrawRightAt(QPainter& canvas, int x, int y, const QStaticText& text) const {
    canvas.drawStaticText(QPointF(x - text.size().width(), y), text);
}

void TfrmChart::paintEvent(QPaintEvent* event) {
    // After a scroll only the freed band is asked for: lines outside it are not drawn at all.
    const int top = event->rect().top(), bottom = event->rect().bottom();
    DataCenter->GetRankings(RankingKey, Rankings);
    QPainter painter(this);
    FillRectColor(painter, event->rect(), Colors[Background]);
    DrawRect(painter, 0, 0, width(), height() + 1, Colors[FrameLine]);
    painter.setFont(font_);
    const int h = painter.fontMetrics().height();
    char buffer[32];
    for (int i = 0; i < 12; ++i) {
        const int x0 = kColumnWidth * (i / 4), x1 = x0 + kColumnWidth;
        // List i sits in column i / 4 and row i % 4, and each row of lists is 11 lines tall.
        const int y = LineY(11 * (i % 4));
        // Lists that lie wholly outside the area being repainted are skipped.
        if (y + 11 * kLineHeight <= top || y > bottom) continue;
        const TSortDataList& list = Rankings.Lists[i];
        const QStaticText& title = Cached(TitleSlot(i), FieldText(list.Title, sizeof list.Title), true);
        FillRectColor(painter, QRect(x0 + 5, y + 2, static_cast<int>(title.size().width()), h),
                      Colors[SelectionFill]);
        painter.setPen(Colors[Background]);
        DrawAt(painter, x0 + 5, y + 2, title);
        DrawLine(painter, x0 + 5, y + h + 1, x1 - 2, y + h + 1, Colors[SelectionFill]);
        for (int j = 0; j < 10; ++j) {
            const TSortDataEntry& e = list.Entries[j];
            const int yj = y + kLineHeight + kLineHeight * j;
            // The selected entry is left to DrawRankingItem after the loop, so it is drawn once
            // and always highlighted; an entry with code 0 is an empty place.
            if ((i == SelectedRanking && j == SelectedItem) || e.Code == 0 || yj > bottom ||
                yj + kLineHeight <= top)
                continue;
            const QColor c = ColorOfChange(Colors, e.Price, e.PrevClose);
            painter.setPen(Colors[QuantityText]);
            DrawAt(painter, x0 + 5, yj + 2, Cached(Slot(i, j, 1), FieldText(e.Name, sizeof e.Name), true));
            painter.setPen(c);
            DrawAt(painter, x0 + 81, yj + 2, Cached(Slot(i, j, 2), PriceText(buffer, e.Price), false));
            painter.setPen(ValueInValueColor(i) ? Colors[ValueText] : c);
            DrawRightAt(painter, x1 - 5, yj + 2,
                        Cached(Slot(i, j, 3), RankingValueText(buffer, i, e.Value), false));
        }
    }
    // Also sets SelectedCode to the entry just drawn.
    DrawRankingItem(&painter, SelectedRanking, SelectedItem, false, true);
}

void TfrmChart::DrawRankingItem(QPainter* canvas, int ranking, int item, bool ensureVisible, bool selected) {
    const int a = kColumnWidth * (ranking / 4), b = a + kColumnWidth;
    // The item's top in widget pixels: its list's row, the item's line below the title, less the
    // lines scrolled off the top.
    const int y = (ranking % 4) * 198 + item * kLineHeight - TopLine * kLineHeight + kLineHeight;
    const TSortDataEntry& e = Rankings.Lists[ranking].Entries[item];
    // With no canvas, only SelectedCode and the scroll position are updated.
    if (canvas) {
        FillRectColor(*canvas, RectOf(a + 2, y + 1, b - 2, y + 17),
                      Colors[selected ? SelectionFill : Background]);
        if (e.Code != 0) {
            char buffer[32];
            canvas->setPen(Colors[selected ? Background : ValueText]);
            DrawAt(*canvas, a + 5, y + 2, Cached(Slot(ranking, item, 1), FieldText(e.Name, sizeof e.Name), true));
            canvas->setPen(ColorOfChange(Colors, e.Price, e.PrevClose));
            DrawAt(*canvas, a + 81, y + 2, Cached(Slot(ranking, item, 2), PriceText(buffer, e.Price), false));
            canvas->setPen(ValueInValueColor(ranking) ? Colors[ValueText]
                                                      : ColorOfChange(Colors, e.Value, 0));
            DrawRightAt(*canvas, b - 5, y + 2,
                        Cached(Slot(ranking, item, 3), RankingValueText(buffer, ranking, e.Value), false));
        }
    }
    SelectedCode = selected ? e.Code : 0;
    if (!ensureVisible) return;
    const int bottomEdge = height();
    int position = barScroll->value();
    if (y + kLineHeight > bottomEdge) {
        // Scrolls down by whole lines, rounding up: an item whose bottom is 5 pixels past the edge
        // scrolls one line.
        position += (y + kLineHeight - bottomEdge + kLineHeight - 1) / kLineHeight;
    } else if (y < 0) {
        position -= (-y + kLineHeight - 1) / kLineHeight;
        // Line 0 is the first title: show it rather than stop one line below.
        if (position == 1) position = 0;
    }
    // Changing the value calls barScrollChange, which moves TopLine and the pixels.
    barScroll->setValue(position);
}

void TfrmChart::MoveSelection(int ranking, int item) {
    // Clears the old selection first, so SelectedCode ends up holding only the new entry's code.
    DrawRankingItem(nullptr, SelectedRanking, SelectedItem, false, false);
    SelectedRanking = ranking;
    SelectedItem = item;
    DrawRankingItem(nullptr, SelectedRanking, SelectedItem, true, true);
    // Repaints the whole board, since both the old and the new entry changed.
    update();
}

void TfrmChart::OpenSelected() {
    // Code 0 means no entry is selected, so nothing opens.
    if (SelectedCode <= 0) return;
    DataCenter->SetCurrent(SelectedCode);
    if (CtrlCenter) CtrlCenter->ShowMinuteChart(SelectedCode);
}

bool TfrmChart::KeyDown(int qtKey) {
    int ranking = SelectedRanking, item = SelectedItem;
    // Because the range maximum is kLines minus the visible lines, this is one line less than a
    // screen.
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
        // Up and Down step through the ten items and then go on to the previous or next list,
        // wrapping from list 11 back to 0.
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
        // Left moves to the same row one column over; from the first column it wraps to the third
        // column one item up, and from item 0 on to the row above. Example: list 1 item 0 becomes
        // list 9 item 9, then list 8.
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
        // Right is the mirror case: from the third column it wraps to the first column one item
        // down, and past item 9 to the next row, with list 3 going to list 0.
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
    // Only plain or keypad keys are handled here; anything with another modifier goes to the base
    // window.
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
    // Line numbers that are multiples of 11 are list titles and cannot be selected.
    if (pos.y() < 0 || line % 11 == 0 || line >= kLines) return;
    const int d = pos.x() <= kColumnWidth ? 0 : pos.x() <= 2 * kColumnWidth ? 4 : 8;
    MoveSelection(line / 11 + d, line % 11 - 1);
}

void TfrmChart::FormDblClick() {
    OpenSelected();
}

void TfrmChart::mouseReleaseEvent(QMouseEvent* e) {
    // Selection follows the release of the left button.
    if (e->button() == Qt::LeftButton) FormClick(e->position().toPoint());
    TfrmBaseMDI::mouseReleaseEvent(e);
}

void TfrmChart::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) FormDblClick();
    TfrmBaseMDI::mouseDoubleClickEvent(e);
}

void TfrmChart::FormResize() {
    const int visible = height() / kLineHeight;
    // When the window shows every line or more, the scroll range is just 0.
    const int max = visible <= kLines ? kLines - visible : 0;
    TopLine = std::min(TopLine, max);
    barScroll->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
    // Blocks valueChanged so that setting the range and value does not scroll pixels that update()
    // repaints anyway.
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
