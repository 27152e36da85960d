// One show from its first batch to its stop: it builds each batch, hands it to the tracks
// and draws one frame per step. Its phase (preparing, drawing, stop requested) belongs to
// the program state and changes only through that state's transitions.
#pragma once

#include "app/ShowStartResult.h"
#include "photos/TextureBuilder.h"

#include <cstdint>
#include <functional>
#include <optional>

class CAllocTex;
class CGL;
class ProgramState;
class QWindow;
struct FrameRate;
struct PacingState;

class ShowRun {
public:
    // `pumpEvents` processes pending events while a batch is built, so that a stop request
    // can arrive; by default it uses the application's event queue. `gl` is the show's
    // context.
    ShowRun(CAllocTex& core, ProgramState& program, CGL& gl, PacingState& framePacing,
            FrameRate& rate, std::function<void()> pumpEvents = {});

    // A show is running and no stop has been requested.
    bool running() const;

    // Starts the first batch on the show's context (made current on `window`) and sets
    // the projection. The program state must be Preparing.
    ShowStartResult begin(const QWindow& window);
    // Builds the batch at the catalogue's window and hands it to the tracks; the show's
    // context must be current. The state becomes Drawing once the batch is built. Photos
    // that the build set aside are reported in a notice, and the show keeps running.
    BuildResult startBatch();
    // Draws one frame (first switching to the next batch when this one is done). Returns
    // false when the show is over: a stop was requested, or the next batch failed (see
    // failure()).
    bool step();
    // The pause after each frame, as set by the pacing.
    uint32_t pauseMs() const;
    // Why the last batch change ended the show; empty after a stop or while everything is
    // fine.
    std::optional<BuildResult> failure() const { return failure_; }
    // Called between batches, after the window has moved on and before the next batch is
    // built. Photos that became ready in the meantime can join the catalogue at this point.
    void setBeforeNextBatch(std::function<void()> beforeNextBatch) {
        beforeNextBatch_ = std::move(beforeNextBatch);
    }

private:
    bool changeBatch();
    void drawFrame();

    CAllocTex& core_;
    ProgramState& program_;
    CGL& gl_;
    PacingState& pacing_;
    FrameRate& rate_;
    std::function<void()> pumpEvents_;
    std::function<void()> beforeNextBatch_;
    std::optional<BuildResult> failure_;
};
