// One show from its first batch to its stop: it builds each batch, hands it to the tracks
// and draws one frame per step. Its phase (preparing, drawing, stop asked for) is the
// program state's, changed only through that state's transitions.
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
    // `pumpEvents` processes pending events while a batch is built, so that a stop can
    // arrive; by default the application's event queue. `gl` is the show's context.
    ShowRun(CAllocTex& core, ProgramState& program, CGL& gl, PacingState& framePacing,
            FrameRate& rate, std::function<void()> pumpEvents = {});

    // A show is under way and no stop has been asked for.
    bool running() const;

    // Starts the first batch on the show's context (made current on `window`) and sets
    // the projection. The program state must be Preparing.
    ShowStartResult begin(const QWindow& window);
    // Builds the batch at the catalogue's window and hands it to the tracks; the show's
    // context must be current. Drawing once it is built. Photos set aside by the build are
    // told in a notice that leaves the show running.
    BuildResult startBatch();
    // Draws one frame (and first changes to the next batch when this one is done). False
    // when the show is over: a stop was asked for, or the next batch failed (failure()).
    bool step();
    // The pause after each frame, as the pacing has set it.
    uint32_t pauseMs() const;
    // Why the last batch change ended the show; empty after a stop or while all is well.
    std::optional<BuildResult> failure() const { return failure_; }
    // Called between batches, once the window has moved on and before the next is built:
    // photos made ready meanwhile may join the catalogue there.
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
