// The activation monitor: on every tick of the controller's timer it decides from the
// idle time, a running screen saver, another program that keeps the screen on and the
// Shift key whether a show starts or stops.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AppSettings;

// The timer interval; input within two intervals counts as recent.
constexpr uint32_t monitorIntervalMs = 500;

// What a tick does to the rest of the program.
struct MonitorActions {
    std::function<void()> capturePlacement;
    std::function<void()> focusDisplayWindow;
    std::function<void()> startShow;
    std::function<void()> stopShow;
};

// True when a name's extension (from its last dot) is exactly ".scr".
bool isScreenSaverName(const std::string& name);
// Whether a screen saver runs: a ".scr" program, or the display's own saver.
bool screenSaverRunning();

void monitorTick(const AppSettings& settings, const MonitorActions& actions);
