/*
 * Shows a screen's results as a single-select list of fixed-height text rows. SetExplanation turns
 * the text red, and Reset restores the window-text colour, so each shows one state.
 */
#include "screeningui/ScreenListBox.h"

#include "screening/ScreenItems.h"

namespace sorvik {

TScreenListBox::TScreenListBox(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TScreenListBox::Reset() {
    clear();
    // This undoes the red that SetExplanation sets.
    QPalette colours = palette();
    colours.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    setPalette(colours);
}

void TScreenListBox::AddItem(const std::string& utf8) {
    // The parent argument gives ownership to the list, so clear() deletes the item.
    auto* item = new QListWidgetItem(QString::fromStdString(utf8), this);
    // The width of 0 leaves the width to the view; together with uniform sizes, every row is
    // kItemHeight tall.
    item->setSizeHint(QSize(0, kItemHeight));
}

void TScreenListBox::SetExplanation(const std::vector<const char*>& lines) {
    clear();
    AddItem(TScreenItems::kExplanation);
    for (const char* line : lines) AddItem(line);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, Qt::red);
    setPalette(colours);
}

std::vector<std::string> TScreenListBox::Items() const {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i) items.push_back(item(i)->text().toStdString());
    return items;
}

bool TScreenListBox::ShowsExplanation() const {
    // The check is made only on the first item's text.
    return count() > 0 && item(0)->text() == QString::fromUtf8(TScreenItems::kExplanation);
}

} // namespace sorvik
