#include "app/ShiftKeyWatch.h"

#include "platform/Platform.h"

ShiftKeyWatch shiftKeyWatch;

void watchKey(int32_t virtualKey) {
    shiftKeyWatch.virtualKey = virtualKey;
    shiftKeyWatch.down = platform::current().shiftDown();
    uint32_t t = platform::current().milliseconds();
    if (shiftKeyWatch.down) {
        shiftKeyWatch.pressedAt = t;
        shiftKeyWatch.releasedAt = t - 1;
    } else {
        shiftKeyWatch.releasedAt = t;
        shiftKeyWatch.pressedAt = t - 1;
    }
    shiftKeyWatch.elapsed = 0;
}

void updateKeyWatch() {
    ShiftKeyWatch& w = shiftKeyWatch;
    w.down = platform::current().shiftDown();
    uint32_t t = platform::current().milliseconds();
    if (w.down && w.pressedAt < w.releasedAt)
        w.pressedAt = t;
    if (!w.down && w.pressedAt > w.releasedAt)
        w.releasedAt = t;
    w.elapsed = t - (w.down ? w.pressedAt : w.releasedAt);
}
