#include "render/StripMath.h"

#include "platform/Platform.h"

void resetTrack(StripTrack& track, float period, float core, float overlap,
                const std::array<Point3, 4>& corners, int32_t trackIndex) {
    track.prevStrip = track.curStrip = track.nextStrip = nullptr;
    track.overlap = overlap;
    track.core = core;
    track.invLength = 1.0f / (2.0f * overlap + core);
    track.corners = corners;
    track.periodMs = period;
    track.trackIndex = trackIndex;
    track.startTime = platform::current().milliseconds();
    track.phase = 1;
}
