// Watches the Shift key at the monitor's ticks. While the key is held (and for a moment
// after it is released), input does not end a show, and the menu commands that check the
// watch do nothing.
#pragma once

#include <cstdint>

struct ShiftKeyWatch {
    uint32_t pressedAt = 0;  // clock time the key was last seen going down
    uint32_t releasedAt = 0; // clock time the key was last seen going up
    uint32_t elapsed = 0;    // time in the current state as of the last update
    bool down = false;

    // The first reading of the key.
    void start();
    // A new reading, once per monitor tick.
    void update();
};
