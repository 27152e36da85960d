// The monitor's capture of the window placements for the write-back at exit.
#pragma once

#include "render/ScreenFit.h"

class QRect;
class QScreen;
struct AppSettings;
struct WindowPlacement;

// Stores a window's rectangle (in the toolkit's units on `screen`) in desktop pixels, like
// the placement keys. A value that survives a round trip through the scaled units keeps its
// exact earlier value; until the first capture, that earlier value is taken from `keys`
// (the loaded values).
void captureWindow(PixelRect& stored, const PixelRect& keys, const QRect& scaled,
                   const QScreen* screen);

// Silent unless switched on (QT_LOGGING_RULES="norvi.placement.info=true"). Whenever the
// placements that the exit write-back would store have changed, logs a line with them in
// the settings file's format, so that an outside observer knows what an exit would store.
void reportPlacement(const WindowPlacement& placement, const AppSettings& settings);
