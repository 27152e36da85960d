// The photo strip scene's drawing: each frame moves a track on (StripMath) and draws its
// visible strips on the current OpenGL context. The texture builder leaves 2D texturing
// on. The grey level set here fades the photos: the texture is modulated by it while it is
// below full grey.
#pragma once

#include "photos/TexturePool.h"
#include "render/StripMath.h"
#include "settings/AppSettings.h"

// The pool's batch as the scene sees it.
SceneBatch sceneBatch(TexturePool& pool, const AppSettings& settings);

// Draws one track for its frameTime, placed by KAKUDO, DX, DY and DZ. The frame loop calls
// it for the P track, then for the Q track, with the same clock reading stored in both;
// the P track's call also rotates the strips of both tracks, may set batchDone, and says
// whether the frame-rate line is due.
bool drawTrack(StripScene& scene, StripTrack& track, TexturePool& pool,
               const AppSettings& settings);

// Draws the strip [start, end] of the track with the slot's photo, texture
// textureNames[slot->slot]; a slot that cannot be drawn (none handed over yet) is skipped.
void drawStrip(const StripTrack& track, CTexture* slot, float start, float end, float depthOffset,
               const uint32_t* textureNames);

// One quad per mesh cell, with the slot's texture already bound, from vertex arrays.
void drawMesh(const CTexture& slot);
