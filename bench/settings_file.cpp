// What Settei.ini costs at the start and at the exit: the load of every key and the exit
// write-back, for the shipped file and for a file just within the 1 MB bound (the
// shipped keys among 900 KB of other keys, as a hand-edited file might hold).
#include "app/ProgramState.h"
#include "app/WriteBack.h"
#include "platform/FakePlatform.h"
#include "render/InfoLog.h"
#include "settings/LoadSettings.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// The shipped file, padded with unknown keys to at least `bytes`.
std::string settingsOfSize(std::size_t bytes) {
    std::string text = testsupport::readBytes(NORVI_DIST_DIR "/Settei.ini");
    for (int i = 0; text.size() < bytes; ++i)
        text += "UNKNOWNKEY" + std::to_string(i) + "=some value of a key\r\n";
    return text;
}

class ProgramFolder {
public:
    explicit ProgramFolder(std::size_t bytes) : text(settingsOfSize(bytes)) {
        scoped.fake.exePath = folder / "norvi";
        testsupport::writeBytes(folder / "Settei.ini", text);
    }
    testsupport::TempFolder folder;
    platform::ScopedFakePlatform scoped;
    std::string text;
};

void BM_LoadSettings(benchmark::State& state) {
    ProgramFolder program(static_cast<std::size_t>(state.range(0)));
    AppSettings settings;
    float fps = 0;
    std::string badKey;
    for (auto _ : state) {
        if (!loadSettings(settings, fps, badKey)) {
            state.SkipWithError(("refused at " + badKey).c_str());
            break;
        }
        benchmark::DoNotOptimize(settings.L);
    }
    state.counters["bytes"] = static_cast<double>(program.text.size());
}
BENCHMARK(BM_LoadSettings)->Arg(0)->Arg(900 << 10)->Unit(benchmark::kMillisecond);

// The exit write-back: placements, scene and tray choices, each written to disk and synced.
void BM_WriteBack(benchmark::State& state) {
    ProgramFolder program(static_cast<std::size_t>(state.range(0)));
    AppSettings settings;
    float fps = 0;
    std::string badKey;
    if (!loadSettings(settings, fps, badKey)) {
        state.SkipWithError(("refused at " + badKey).c_str());
        return;
    }
    settings.F3DIALOG = 1;
    ProgramState placed;
    placed.displayWindowMade();
    placed.placement = {{10, 20, 800, 600}, {30, 40, 280, 240}};
    infoPanelReady = true;
    for (auto _ : state)
        writeBackSettings(placed, settings);
    infoPanelReady = false;
    state.counters["bytes"] = static_cast<double>(program.text.size());
}
BENCHMARK(BM_WriteBack)->Arg(0)->Arg(900 << 10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
