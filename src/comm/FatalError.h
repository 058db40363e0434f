#pragma once
// Ends the program with a message. The core has no windows: the UI installs a handler that shows
// the message box and ends the event loop; without one the message goes to stderr and the process exits.
#include <functional>
#include <string>

namespace sorvik {

class TFatalError {
public:
    using Handler = std::function<void(const std::string& message)>;

    // Reports "严重错误: [text]" through the installed handler. The default handler exits with status 1.
    static void Fatal(const std::string& text);
    // Replaces the handler (an empty one restores the default); returns the previous one.
    static Handler SetHandler(Handler handler);
    static std::string MessageOf(const std::string& text);
};

} // namespace sorvik
