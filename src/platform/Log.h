#pragma once
// The client's diagnostic log: one line per note on stderr (the session journal keeps it). Notes are for
// the maintainer, never for secrets or URLs with credentials.
#include <functional>
#include <string>
#include <string_view>

namespace sorvik {

void LogNote(std::string_view text);

// Replaces where notes go (tests collect them); an empty sink restores stderr.
void SetLogSink(std::function<void(const std::string&)> sink);

} // namespace sorvik
