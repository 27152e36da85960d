// The scene's arithmetic, apart from any drawing call: track resets, strip positions,
// phases and rotation, fades, meshes and texture ranges.
#pragma once

#include "photos/CTexture.h"
#include "render/StripTrack.h"
#include "settings/AppSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The scene's state: the tracks P and Q and the batch counters the P track keeps.
struct StripScene {
    StripTrack P;
    StripTrack Q;
    int32_t stepCount = 0;  // strips moved on in this batch, from 4
    int32_t cycleCount = 0; // passes through the batch
    int32_t stripIndex = 0; // batch index of the P track's leaving strip
    bool batchDone = false; // the batch has been shown N times
    float fadeInPeak = 0;
    int32_t fpsLineCounter = 0;
};

// The batch the tracks show: its texture slots, photos per batch and passes per batch.
struct SceneBatch {
    std::span<CTexture> textures; // the slots, one per photo
    int32_t L = 0;
    int32_t N = 0;
};

// Empties the track, takes over its geometry and starts its clock at `now`.
void resetTrack(StripTrack& track, float period, float core, float overlap,
                const std::array<Point3, 4>& corners, int32_t trackIndex, uint32_t now);

// Starts the scene on a freshly built batch at clock time `now`: counters back to the
// batch's start, both tracks reset to their geometry, and slots 0, 2, 4 handed to the P
// track and 1, 3, 5 to the Q track as leaving, middle and entering strip. The batch has at
// least six slots.
void startScene(StripScene& scene, std::span<CTexture> textures, const AppSettings& settings,
                uint32_t now);

// Fraction of the current period at frameTime, 0 <= frac <= 1. The clock difference is
// taken modulo 2^32, so a wrap of the clock is harmless. A period that is not positive
// holds the strips at fraction 0.
float periodFraction(uint32_t startTime, uint32_t frameTime, float periodMs);

// (x - x0) / (x1 - x0), clamped to 0 ... 1.
float fadeLevel(int32_t x0, int32_t x1, int32_t x);

// Grey level of a P-track frame: the fade-in while stepCount is 4 (it wins over the
// fade-out when both fall into the same period), the fade-out while stepCount is
// fadeOutStep, white otherwise. Empty when the colour must not change. Updates
// fadeInPeak, the largest fraction seen during the fade-in.
std::optional<float> fadeGrey(int32_t stepCount, int32_t fadeOutStep, float frac, float periodMs,
                              float& fadeInPeak);

// The three strips' start and end positions at the given period fraction.
void placeStrips(StripTrack& track, float frac);

// What advanceTrack decided for one frame of a track, before drawing.
struct TrackFrame {
    std::optional<float> grey; // P track: new drawing colour (g, g, g)
    bool writeFpsLine = false; // P track: this frame refreshes the frame-rate line
};

// Moves the track to its frameTime: period fraction, fade, strip positions and phase. The
// P track also rotates the strips of both tracks, counts the batch and the frames of the
// frame-rate line.
TrackFrame advanceTrack(StripScene& scene, StripTrack& track, const SceneBatch& batch);

// True on every 21st call: the frame-rate line is due. Counts 0 ... 20.
bool fpsLineDue(int32_t& counter);
// "fps = %.1f" with a decimal point whatever the locale, into a caller's buffer, truncated
// to fit.
void formatFpsLine(char* buffer, std::size_t size, float measured);

// Which rule clips a strip to the track.
enum class StripCase { Entering, Leaving, Inside };

// Where a strip's mesh goes: the leading edge from edges[0] (corner0-corner2 side) to
// edges[1], the trailing edge from edges[2] to edges[3], and the part of the photo along
// the strip that it shows.
struct StripPlacement {
    StripCase kind = StripCase::Inside;
    std::array<Point3, 4> edges{};
    float vStart = 0, vEnd = 0;
};

// Clips the strip [start, end] to the track and lifts it by depthOffset in z.
StripPlacement placeStrip(const StripTrack& track, float start, float end, float depthOffset);

// Whether a slot can be drawn: present, with a mesh and a texture name.
bool stripDrawable(const CTexture* slot);

// Sets the slot's mesh and texture range for the strip [start, end]. Returns false, and
// changes nothing, when the slot cannot be drawn.
bool prepareStrip(const StripTrack& track, CTexture* slot, float start, float end,
                  float depthOffset);

// Fills the slot's grid: row 0 runs from p to q, the last row from r to s.
void buildMesh(CTexture& slot, const Point3& p, const Point3& q, const Point3& r, const Point3& s);

// The texture rectangle the mesh covers, and the step per cell.
void setTexRange(CTexture& slot, float uStart, float vStart, float uEnd, float vEnd);

// One mesh cell as a quad: texture coordinates and mesh point indices of its four
// vertices, counter-clockwise when the track faces the viewer.
struct MeshQuad {
    std::array<std::array<double, 2>, 4> tex{};
    std::array<int32_t, 4> point{};
};

MeshQuad meshQuad(const CTexture& slot, int32_t i, int32_t j);
// Whether every texel the quad's fragments can sample is opaque, so that drawing it without
// blending leaves the picture as blending would. Linear filtering reads the two texels
// around a coordinate, and one more on each side absorbs rounding; beyond the texture's
// edge the clamp reads the transparent border. False without the slot's opaque rows.
bool quadOpaque(const CTexture& slot, const MeshQuad& quad);
