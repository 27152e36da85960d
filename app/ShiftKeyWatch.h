// Watches the Shift key at the monitor's ticks: while it is held (and a moment after),
// input does not end a show and the menu commands that read the watch do nothing.
#pragma once

#include <cstdint>

constexpr int32_t VK_SHIFT = 0x10;

struct ShiftKeyWatch {
    uint32_t pressedAt = 0;  // clock time the key was last seen going down
    uint32_t releasedAt = 0; // clock time the key was last seen going up
    uint32_t elapsed = 0;    // time in the current state as of the last update
    bool down = false;
    int32_t virtualKey = 0;
};

extern ShiftKeyWatch shiftKeyWatch;

// First reading of the key.
void watchKey(int32_t virtualKey);
// A new reading, once per monitor tick.
void updateKeyWatch();
