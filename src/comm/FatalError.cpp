/*
 * Keeps one process-wide fatal-error handler behind a function-local mutex. Fatal formats the text
 * through MessageOf and passes it to that handler; with no handler set, it prints the message to
 * stderr and exits with status 1.
 */
#include "comm/FatalError.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace sorvik {
namespace {

std::mutex& HandlerMutex() {
    static std::mutex mutex;
    return mutex;
}

TFatalError::Handler& CurrentHandler() {
    static TFatalError::Handler handler;
    return handler;
}

} // namespace

std::string TFatalError::MessageOf(const std::string& text) {
    return "严重错误: [" + text + "]";
}

void TFatalError::Fatal(const std::string& text) {
    Handler handler;
    {
        std::lock_guard lock(HandlerMutex());
        // The handler is copied under the lock and called outside it, so a handler may itself call
        // SetHandler without deadlocking.
        handler = CurrentHandler();
    }
    std::string message = MessageOf(text);
    if (handler) {
        handler(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

TFatalError::Handler TFatalError::SetHandler(Handler handler) {
    std::lock_guard lock(HandlerMutex());
    Handler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}

} // namespace sorvik
