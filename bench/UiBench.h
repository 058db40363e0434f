#pragma once
// Shared by the Qt benchmarks: cleanups that must run while the application object still exists (windows,
// data centers), after the last benchmark.
#include <functional>

namespace bench {

void AtAppExit(std::function<void()> cleanup);

} // namespace bench
