// A point of the scene's geometry: the track corners in the settings, the strip meshes in
// the texture slots.
#pragma once

struct Point3 {
    float x = 0, y = 0, z = 0;
};
