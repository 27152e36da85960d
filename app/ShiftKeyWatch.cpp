#include "app/ShiftKeyWatch.h"

#include "platform/Platform.h"

void ShiftKeyWatch::start() {
    down = platform::current().shiftDown();
    const uint32_t t = platform::current().milliseconds();
    pressedAt = down ? t : t - 1;
    releasedAt = down ? t - 1 : t;
    elapsed = 0;
}

void ShiftKeyWatch::update() {
    down = platform::current().shiftDown();
    const uint32_t t = platform::current().milliseconds();
    if (down && pressedAt < releasedAt)
        pressedAt = t;
    if (!down && pressedAt > releasedAt)
        releasedAt = t;
    elapsed = t - (down ? pressedAt : releasedAt);
}
