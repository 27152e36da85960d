// The frame loop's pacing: one pause after every frame, nudged by a millisecond every
// ten frames towards the target frame rate, and the frame rate measured on the way.
#pragma once

#include "render/FrameRate.h"

#include <cstdint>

struct PacingState {
    uint32_t sleepMs = 50;    // the pause after each frame, 10 to 100 once adjusted
    int32_t frameTick = 0;    // frames since the last measurement
    uint32_t lastMeasure = 0; // clock at the last measurement
};

// Counts one frame drawn at clock time t; every tenth frame measures and adjusts.
void countFrame(PacingState& state, FrameRate& rate, uint32_t t);
