/*
 * Header that lets Qt fill each section's style option and then replaces only the sort indicator
 * with Indicator's, so the arrow follows the sort order.
 */
#include "ui/SortHeader.h"

namespace sorvik {

TSortHeader::TSortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // As a table view's own header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QStyleOptionHeader::SortIndicator TSortHeader::Indicator(int logical) const {
    if (!isSortIndicatorShown() || sortIndicatorSection() != logical) return QStyleOptionHeader::None;
    return sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
}

void TSortHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logical) const {
    // The base fills every other field first; overwriting sortIndicator afterwards keeps the rest
    // of the header's look.
    QHeaderView::initStyleOptionForIndex(option, logical);
    option->sortIndicator = Indicator(logical);
}

} // namespace sorvik
