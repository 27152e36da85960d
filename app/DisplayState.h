// What the program is doing, shared by the show control, the monitor and the menu, and
// the process-wide flags of start-up.
#pragma once

#include "shell/DisplayStateValue.h"

#include <cstdint>

struct DisplayState {
    DisplayStateValue state = DisplayStateValue::Starting;
    uint32_t idleStartTime = 0; // clock time at which state last became Idle
    uint32_t showStartTime = 0; // clock time at which state last became Preparing via the setter
};

// Window placements captured by the monitor for the write-back at exit.
struct WindowPlacement {
    int32_t form1Top = 0, form1Left = 0, form1Height = 0, form1Width = 0;
    int32_t form3Top = 0, form3Left = 0, form3Height = 0, form3Width = 0;
};

extern DisplayState displayState;
extern WindowPlacement windowPlacement;
extern bool settingsLoaded;
extern bool monitorActive;
extern bool displayWindowReady;
extern bool autoStartBlocked;

// Stores the state and stamps the start of a show or of the idle time.
void setDisplayState(DisplayStateValue state);
// Whether a show is being prepared or drawn.
bool showRunning();

// Everything above back to how the process starts (for tests).
void resetProgramState();
