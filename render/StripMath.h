// The scene's arithmetic, apart from any drawing call: track resets, strip positions,
// phases and rotation, fades, meshes and texture ranges.
#pragma once

#include "render/StripTrack.h"

#include <array>
#include <cstdint>

class CAllocTex;
struct CTexture;

// Empties the track, takes over its geometry and starts its clock now.
void resetTrack(StripTrack& track, float period, float core, float overlap,
                const std::array<Point3, 4>& corners, int32_t trackIndex);
