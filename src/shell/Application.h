#pragma once
// The client's application object: an exception that escapes an event handler goes to the installed
// handler (the main window's) instead of ending the process without a word.
#include <QApplication>

#include <functional>

namespace sorvik {

class TApplication : public QApplication {
public:
    using ExceptionHandler = std::function<void(const QString& message)>;

    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    ExceptionHandler OnException;
};

} // namespace sorvik
