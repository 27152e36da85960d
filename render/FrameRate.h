// The show's frame-rate target and the rate it measured.
#pragma once

struct FrameRate {
    float target = 0;   // frames per second, the setting FPS
    float measured = 0; // over the last ten frames; 0 until the first measurement
};
