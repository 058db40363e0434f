#pragma once
// The one-line editor of the text tool. Enter and Escape go to the tool rather than to the chart window;
// while it is open the mouse belongs to it (the pointer may not click elsewhere), and it lets go of the
// mouse as soon as it loses the focus or is hidden.
#include <QLineEdit>

#include <functional>

namespace sorvik {

class TTextToolEditor : public QLineEdit {
public:
    explicit TTextToolEditor(QWidget* parent) : QLineEdit(parent) {}

    void Open();
    void Close();

    std::function<void()> OnEnter;
    std::function<void()> OnEscape;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace sorvik
