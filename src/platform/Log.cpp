/*
 * Sends each note to the sink set by SetLogSink or, when none is set, to stderr with a "sorvik: "
 * prefix; one mutex covers both, so a sink is never replaced while a note is being written.
 */
#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace sorvik {
namespace {

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& Sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

} // namespace

void LogNote(std::string_view text) {
    std::lock_guard lock(SinkMutex());
    if (Sink()) {
        Sink()(std::string(text));
        return;
    }
    std::fprintf(stderr, "sorvik: %.*s\n", static_cast<int>(text.size()), text.data());
}

void SetLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(SinkMutex());
    Sink() = std::move(sink);
}

} // namespace sorvik
