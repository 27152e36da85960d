#include "app/DisplayState.h"

#include "platform/Platform.h"

DisplayState displayState;
WindowPlacement windowPlacement;
bool settingsLoaded = false;
bool monitorActive = false;
bool displayWindowReady = false;
bool autoStartBlocked = false;

void setDisplayState(DisplayStateValue state) {
    displayState.state = state;
    uint32_t now = platform::current().milliseconds();
    if (state == DisplayStateValue::Preparing)
        displayState.showStartTime = now;
    else if (state == DisplayStateValue::Idle)
        displayState.idleStartTime = now;
}

bool showRunning() {
    return displayState.state == DisplayStateValue::Preparing ||
           displayState.state == DisplayStateValue::Drawing;
}

void resetProgramState() {
    displayState = DisplayState{};
    windowPlacement = WindowPlacement{};
    settingsLoaded = false;
    monitorActive = false;
    displayWindowReady = false;
    autoStartBlocked = false;
}
