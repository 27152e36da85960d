// What the program is doing, in one object: the state that the monitor, the menu and the
// show control read, the Shift key and hold watches, the window placements for the
// write-back, and the quit request. Everything changes through the named transitions below,
// so the rules for each change are in one place. One instance is made in runNorvi and
// passed to the forms by reference.
#pragma once

#include "app/ShiftKeyWatch.h"
#include "app/ShowHold.h"
#include "render/ScreenFit.h"
#include "shell/DisplayStateValue.h"

#include <cstdint>

// Why a show ends.
enum class ShowEnd {
    Stopped,     // input, a screen saver, the menu or the window's close
    TimeUp,      // the running time (TIME2) is over: no show starts by itself before input
    Failed,      // the start or a change of batch failed
    Quit,        // the program ends: the quit command, the end of the session, a signal
    DisplayLost, // the X server has gone: nothing may be sent to it any more
};

// Window placements in desktop pixels, captured by the monitor for the write-back at exit.
// A height of 0 means not captured yet.
struct WindowPlacement {
    PixelRect form1;
    PixelRect form3;
};

class ProgramState {
public:
    DisplayStateValue state() const { return state_; }
    // The display window exists and the catalogue is set up: the monitor may act.
    bool monitoring() const { return state_ != DisplayStateValue::Starting; }
    // A show is being prepared or drawn and no stop has been asked for.
    bool showGoesOn() const { return showPhase() && !stopRequested_; }
    // A show is being prepared or drawn, whether or not its stop was asked for.
    bool showPhase() const {
        return state_ == DisplayStateValue::Preparing || state_ == DisplayStateValue::Drawing;
    }
    bool stopRequested() const { return stopRequested_; }
    ShowEnd stopReason() const { return stopReason_; }
    uint32_t showStartTime() const { return showStartTime_; }
    uint32_t idleStartTime() const { return idleStartTime_; }
    // After a show that ran its full time, no show starts by itself until the next input.
    bool autoStartBlocked() const { return autoStartBlocked_; }
    // The display window exists: the write-back may store its placement.
    bool displayWindowReady() const { return displayWindowReady_; }

    // Start-up has set up the catalogue: Starting becomes Idle.
    void startUpDone(uint32_t now);
    void displayWindowMade() { displayWindowReady_ = true; }
    // Idle becomes Preparing. False in any other state.
    bool beginShow(uint32_t now);
    // The first batch is on the tracks: Preparing becomes Drawing.
    void firstBatchOnTracks();
    // A later batch is being built: Drawing becomes Preparing, and stays Preparing for the
    // rest of the show. The running time is still counted from the show's start.
    void changingBatch();
    // Asks a running show to end. Only the request is recorded: the frame loop and a build
    // in progress see it at their next check, and the show control ends the show once the
    // loop has returned. The first reason wins; when no show is running, nothing is
    // recorded.
    void requestStop(ShowEnd reason);
    // The show has ended: the state becomes Idle with a fresh idle period, unless a dialog
    // was opened meanwhile.
    void endShow(uint32_t now, ShowEnd reason);
    void openSettings() { state_ = DisplayStateValue::SettingsOpen; }
    void openAbout() { state_ = DisplayStateValue::AboutOpen; }
    // A dialog has closed: the state becomes Idle with a fresh idle period.
    void closeDialog(uint32_t now);
    // Input seen by the monitor.
    void noteInput() { autoStartBlocked_ = false; }

    // Ends the program: at once when the event loop is running, otherwise as soon as it
    // starts. Every event loop returns, nested ones included.
    void requestQuit();
    bool quitRequested() const { return quitting_; }

    ShiftKeyWatch shiftKey;
    ShowHold hold;
    WindowPlacement placement;

private:
    void becomeIdle(uint32_t now);

    DisplayStateValue state_ = DisplayStateValue::Starting;
    uint32_t idleStartTime_ = 0;
    uint32_t showStartTime_ = 0;
    bool stopRequested_ = false;
    ShowEnd stopReason_ = ShowEnd::Stopped;
    bool autoStartBlocked_ = false;
    bool displayWindowReady_ = false;
    bool quitting_ = false;
};
