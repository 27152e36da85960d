// What the program is doing. The show control, the monitor and the tray menu agree through
// it; the numbers are those the program has always used.
#pragma once

#include <cstdint>

enum class DisplayStateValue : int32_t {
    Starting = 0,     // the display window is being created
    Preparing = 1,    // a show is being prepared, or the next batch is being built
    Idle = 2,         // no show; the monitor waits for the idle time
    Drawing = 3,      // the first batch of a show is being drawn
    SettingsOpen = 4, // the settings dialog is open
    AboutOpen = 5,    // the version dialog is open
};
