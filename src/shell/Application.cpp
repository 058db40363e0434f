/*
 * Passes every event through QApplication::notify; an escaping std::exception's text, or a fixed
 * unknown-error text, goes to OnException, and without a handler the exception propagates
 * unchanged.
 */
#include "shell/Application.h"

#include <exception>

namespace sorvik {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        if (!OnException) throw;
        OnException(QString::fromUtf8(error.what()));
    } catch (...) {
        if (!OnException) throw;
        OnException(QStringLiteral("未知错误"));
    }
    return false;
}

} // namespace sorvik
