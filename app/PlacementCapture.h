// The monitor's capture of the window placements for the write-back at exit.
#pragma once

#include "render/ScreenFit.h"

class QRect;
class QScreen;
struct AppSettings;
struct WindowPlacement;

// Stores a window's rectangle (in the toolkit's units on `screen`) in desktop pixels, like
// the placement keys. Until the first capture, `keys` (the loaded values) are the values
// a round trip through the scaled units keeps.
void captureWindow(PixelRect& stored, const PixelRect& keys, const QRect& scaled,
                   const QScreen* screen);

// Silent unless switched on (QT_LOGGING_RULES="norvi.placement.info=true"): whenever the
// placements the exit write-back would store have changed, a line with them in the
// settings file's form, so that someone watching from outside knows what an exit keeps.
void reportPlacement(const WindowPlacement& placement, const AppSettings& settings);
