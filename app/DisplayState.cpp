#include "app/DisplayState.h"

#include "platform/Platform.h"

DisplayState displayState;
WindowPlacement windowPlacement;
bool settingsLoaded = false;
bool monitorActive = false;
bool displayWindowReady = false;
bool autoStartBlocked = false;

void setDisplayState(int32_t state) {
    displayState.state = state;
    uint32_t now = platform::current().milliseconds();
    if (state == Preparing)
        displayState.showStartTime = now;
    else if (state == Idle)
        displayState.idleStartTime = now;
}
