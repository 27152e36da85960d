#include "render/Pacing.h"

void countFrame(PacingState& state, FrameRate& rate, uint32_t t) {
    if (++state.frameTick < 10)
        return;
    state.frameTick = 0;
    uint32_t elapsed = t - state.lastMeasure;
    if (static_cast<float>(elapsed) * rate.target > 10000.0f)
        state.sleepMs = state.sleepMs - 1 < 10 ? 10 : state.sleepMs - 1;
    else
        state.sleepMs = state.sleepMs + 1 > 100 ? 100 : state.sleepMs + 1;
    if (elapsed > 0) // ten frames within one millisecond keep the last measured rate
        rate.measured = 10000.0f / static_cast<float>(elapsed);
    state.lastMeasure = t;
}
