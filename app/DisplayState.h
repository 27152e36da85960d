// What the program is doing, shared by the show control, the monitor and the menu, and
// the process-wide flags of start-up.
#pragma once

#include <cstdint>

enum DisplayStateValue : int32_t {
    Starting = 0,     // the display window is being created
    Preparing = 1,    // a show is being prepared, or the next batch is being built
    Idle = 2,         // no show; the monitor waits for the idle time
    Drawing = 3,      // the first batch of a show is being drawn
    SettingsOpen = 4, // the settings dialog is open
    AboutOpen = 5,    // the version dialog is open
};

struct DisplayState {
    int32_t state = Starting;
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
void setDisplayState(int32_t state);
