// Entry of the Qt benchmarks: one application object (offscreen unless told otherwise) for the whole run.
#include "UiBench.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<std::function<void()>>& Cleanups() {
    static std::vector<std::function<void()>> cleanups;
    return cleanups;
}

} // namespace

void bench::AtAppExit(std::function<void()> cleanup) {
    Cleanups().push_back(std::move(cleanup));
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto it = Cleanups().rbegin(); it != Cleanups().rend(); ++it) (*it)();
    return 0;
}
