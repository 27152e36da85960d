// What the activation monitor's tick costs while Norvi waits in the tray: the scan of
// /proc for a screen saver's program name, and the X server queries of the tick.
#include "platform/LinuxPlatform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void BM_ListProcessNames(benchmark::State& state) {
    std::vector<std::string> names;
    for (auto _ : state) {
        names.clear();
        if (!platform::listProcessNamesFrom("/proc", names)) {
            state.SkipWithError("/proc cannot be listed");
            break;
        }
        benchmark::DoNotOptimize(names.data());
    }
    state.counters["processes"] = static_cast<double>(names.size());
}
BENCHMARK(BM_ListProcessNames)->Unit(benchmark::kMicrosecond);

// The tick's three questions to the X server: last input, the server's own saver, Shift.
void BM_TickXQueries(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    platform::LinuxPlatform system;
    for (auto _ : state) {
        benchmark::DoNotOptimize(system.lastInputTime());
        benchmark::DoNotOptimize(system.displaySaverActive());
        benchmark::DoNotOptimize(system.shiftDown());
    }
}
BENCHMARK(BM_TickXQueries)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
