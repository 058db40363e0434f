#pragma once
// The small curve of an account's total value per trading day, under the portfolio window's statistics.
#include "accounts/EquityCurve.h"
#include "ui/ColorTheme.h"

#include <QWidget>

#include <vector>

namespace sorvik {

class TEquityGraph : public QWidget {
    Q_OBJECT
public:
    // colors must outlive the graph (the window's own colour copy).
    TEquityGraph(const TColorArray& colors, QWidget* parent = nullptr);

    void SetPoints(std::vector<TEquityPoint> points);
    const std::vector<TEquityPoint>& Points() const { return points_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TColorArray& colors_;
    std::vector<TEquityPoint> points_;
};

} // namespace sorvik
