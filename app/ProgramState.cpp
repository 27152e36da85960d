/*
 * Moves the display state between Idle, Preparing and Drawing, with each transition checking the
 * state it may leave. A stop is only recorded here; the state returns to Idle when endShow runs.
 */
#include "app/ProgramState.h"

#include <QCoreApplication>

void ProgramState::becomeIdle(uint32_t now) {
    state_ = DisplayStateValue::Idle;
    idleStartTime_ = now;
}

void ProgramState::startUpDone(uint32_t now) {
    if (state_ == DisplayStateValue::Starting)
        becomeIdle(now);
}

bool ProgramState::beginShow(uint32_t now) {
    if (state_ != DisplayStateValue::Idle)
        return false;
    state_ = DisplayStateValue::Preparing;
    showStartTime_ = now;
    stopRequested_ = false;
    stopReason_ = ShowEnd::Stopped;
    // Input during the show may clear this, but endShow sets it again from the reason: true after
    // TimeUp, false after the others.
    autoStartBlocked_ = true;
    return true;
}

void ProgramState::firstBatchOnTracks() {
    if (state_ == DisplayStateValue::Preparing)
        state_ = DisplayStateValue::Drawing;
}

void ProgramState::changingBatch() {
    if (state_ == DisplayStateValue::Drawing)
        state_ = DisplayStateValue::Preparing;
}

void ProgramState::requestStop(ShowEnd reason) {
    // A second request is dropped, so Quit arriving after Stopped leaves the reason Stopped.
    if (!showPhase() || stopRequested_)
        return;
    stopRequested_ = true;
    stopReason_ = reason;
}

void ProgramState::endShow(uint32_t now, ShowEnd reason) {
    stopRequested_ = false;
    autoStartBlocked_ = reason == ShowEnd::TimeUp;
    // A dialog opened from the menu during the show keeps its state until it is closed.
    if (showPhase())
        becomeIdle(now);
}

void ProgramState::closeDialog(uint32_t now) {
    becomeIdle(now);
}

void ProgramState::requestQuit() {
    // Set first, so the flag holds even when no application object exists yet.
    quitting_ = true;
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}
