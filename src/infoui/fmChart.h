#pragma once
// The ranking board: the twelve comprehensive rankings of one market block (Shanghai A/B, Shenzhen A/B),
// three columns of four rankings, each a title line and ten items. One item is selected; arrows move the
// selection with wrap-around, Enter or a double-click opens the selected stock's minute chart. The board
// is 44 lines high and scrolls by whole lines, moving the pixels and repainting only the band that came
// free.
#include "market/DataConvert.h"
#include "ui/fmBaseMDI.h"

#include <QFont>
#include <QScrollBar>
#include <QStaticText>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

class TfrmChart : public TfrmBaseMDI {
    Q_OBJECT
public:
    static constexpr int kRefreshInterval = 8000;
    static constexpr int kLineHeight = 18;
    static constexpr int kColumnWidth = 230;
    static constexpr int kLines = 44;
    static constexpr int kScrollBarWidth = 17;

    explicit TfrmChart(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);

    void RefreshData() override;
    // "81".."84"; sets the caption. The selection stays.
    void SetRankingKey(const std::string& key);
    // Draws item I of ranking R (canvas null: no drawing), sets SelectedCode and, with ensureVisible,
    // scrolls so the item shows.
    void DrawRankingItem(QPainter* canvas, int ranking, int item, bool ensureVisible, bool selected);

    // --- handlers, public for tests ---
    void FormClick(QPoint pos);
    void FormDblClick();
    void FormResize();
    void barScrollChange(int position);
    // Handles the board's own keys; false for keys that go to the control center.
    bool KeyDown(int qtKey);
    int ScrollMax() const { return barScroll->maximum(); }

    std::string RankingKey;
    TSortDataBlock Rankings{};
    int32_t SelectedCode = 0;
    int SelectedRanking = 0;
    int SelectedItem = 0;
    int TopLine = 0;
    QScrollBar* barScroll;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A text laid out once and drawn again while its bytes stay the same: the names and titles of a block
    // change only with the market block, most numbers only every few refreshes.
    struct TCachedText {
        std::string Raw;
        QStaticText Static;
        bool Valid = false;
    };
    // Slot of the title (part 0) or of item j's name, price or value (parts 1..3) of list i.
    static std::size_t Slot(int list, int item, int part) {
        return static_cast<std::size_t>(list * 31 + 1 + item * 3 + part - 1);
    }
    static std::size_t TitleSlot(int list) { return static_cast<std::size_t>(list * 31); }
    const QStaticText& Cached(std::size_t slot, std::string_view raw, bool gbk);
    void DrawAt(QPainter& canvas, int x, int y, const QStaticText& text) const;
    void DrawRightAt(QPainter& canvas, int x, int y, const QStaticText& text) const;

    void OpenSelected();
    void MoveSelection(int ranking, int item);
    // The rectangle of line L in window pixels.
    int LineY(int line) const { return (line - TopLine) * kLineHeight; }

    QFont font_;
    std::vector<TCachedText> texts_;
};

} // namespace sorvik
