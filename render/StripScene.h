// The photo strip scene's drawing: each frame moves a track on (StripMath) and draws its
// visible strips on the current OpenGL context. The texture builder leaves 2D texturing
// on in modulate mode, so the grey level set here fades the photos.
#pragma once

#include "render/StripMath.h"

// Draws one track for its frameTime. The frame loop calls it for the P track, then for the
// Q track, with the same clock reading stored in both; the P track's call also rotates the
// strips of both tracks and may set the scene's batchDone.
void drawTrack(StripScene& scene, StripTrack& track);
// The same on the process-wide scene.
void drawTrack(StripTrack& track);

// Draws the strip [start, end] of the track with the slot's photo; a slot that cannot be
// drawn (none handed over yet) is skipped.
void drawStrip(const StripTrack& track, CTexture* slot, float start, float end, float depthOffset);

// One quad per mesh cell, with the slot's texture already bound.
void drawMesh(const CTexture& slot);
