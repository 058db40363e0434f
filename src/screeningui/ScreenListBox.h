#pragma once
// A result list of the screening windows: plain text items of fixed height 13, in the window-text colour,
// or an explanation in red whose first item is "说明：" (clicks and saves then ignore the list).
#include <QListWidget>

#include <string>
#include <vector>

namespace sorvik {

class TScreenListBox : public QListWidget {
public:
    static constexpr int kItemHeight = 13;

    explicit TScreenListBox(QWidget* parent = nullptr);

    // Empties the list and sets the window-text colour.
    void Reset();
    void AddItem(const std::string& utf8);
    // The explanation, in red: "说明：" and the lines.
    void SetExplanation(const std::vector<const char*>& lines);
    // The items as UTF-8, in list order.
    std::vector<std::string> Items() const;
    bool ShowsExplanation() const;
};

} // namespace sorvik
