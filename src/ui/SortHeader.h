#pragma once
// A table header whose sort arrow points the way the values run: up for ascending (smallest at the top),
// down for descending. Qt's header hands its style the opposite indicator, which Fusion on Linux draws as
// the reverse arrow.
#include <QHeaderView>

namespace sorvik {

class TSortHeader : public QHeaderView {
public:
    explicit TSortHeader(QWidget* parent);

    // The arrow drawn on a section: none unless it is the sorted one.
    QStyleOptionHeader::SortIndicator Indicator(int logical) const;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logical) const override;
};

} // namespace sorvik
