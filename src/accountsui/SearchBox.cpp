/*
 * Pads an editable box's list with blank items before it opens, then puts back the typed text and
 * cursor, which adding items disturbs.
 */
#include "accountsui/SearchBox.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace sorvik {

void TSearchBox::showPopup() {
    if (isEditable()) {
        const QSignalBlocker block(this);
        const QString text = currentText();
        const int cursor = lineEdit()->cursorPosition();
        while (count() < kMinRows) addItem(QString());
        setEditText(text);
        lineEdit()->setCursorPosition(cursor);
    }
    QComboBox::showPopup();
}

} // namespace sorvik
