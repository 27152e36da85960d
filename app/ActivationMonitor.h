// The activation monitor. On every tick of the controller's timer it decides whether a
// show starts or stops. It bases the decision on the idle time, a running screen saver,
// another program that keeps the screen on, and the Shift key.
#pragma once

#include "app/ProgramState.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AppSettings;

// The timer interval; input within two intervals counts as recent.
constexpr uint32_t monitorIntervalMs = 500;

// The actions a tick can take on the rest of the program. They are built once, where the
// forms are made.
struct MonitorActions {
    std::function<void()> capturePlacement;
    std::function<void()> focusDisplayWindow;
    // Asks for a show to start from the event loop (not inside the tick).
    std::function<void()> startShow;
    // Asks the running show to stop; the show control ends it.
    std::function<void(ShowEnd)> stopShow;
};

// True when a name's extension (from its last dot) is exactly ".scr".
bool isScreenSaverName(const std::string& name);
// Whether a screen saver runs: a ".scr" program, or the display's own saver.
bool screenSaverRunning();

// One tick: captures the placements, reads the Shift key and starts or stops a show.
void monitorTick(ProgramState& program, const AppSettings& settings, const MonitorActions& actions);
