#pragma once
// The ranking board: the twelve comprehensive rankings of one market block (Shanghai A/B, Shenzhen A/B),
// three columns of four rankings, each a title line and ten items. One item is selected; arrows move the
// selection with wrap-around, Enter or a double-click opens the selected stock's minute chart. The board
// is 44 lines high and scrolls by whole lines, moving the pixels and repainting only the band that came
// free.
#include "market/DataConvert.h"
#include "ui/fmBaseMDI.h"

#include <QScrollBar>

#include <cstdint>
#include <string>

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
    void OpenSelected();
    void MoveSelection(int ranking, int item);
    // The rectangle of line L in window pixels.
    int LineY(int line) const { return (line - TopLine) * kLineHeight; }
};

} // namespace sorvik
