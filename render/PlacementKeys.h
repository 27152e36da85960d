// The keys that tilt and move the scene during a show.
#pragma once

#include <cstdint>

struct AppSettings;

// Key codes as the display window reports them.
enum PlacementKey : int32_t {
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_F1 = 0x70,
    VK_F2 = 0x71,
};

// Applies one key press to KAKUDO, DZ or DY unless KEYCHECK is 0.
void FormKeyDown(AppSettings& settings, int32_t key);
// The code of a Qt key, or 0 for a key without a placement meaning.
int32_t virtualKeyOf(int qtKey);
