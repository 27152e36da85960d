// The toolkit's screens as desktop pixels, and windows placed by desktop pixels (the unit
// of the placement keys) on them.
#pragma once

#include "render/ScreenFit.h"

#include <QRect>
#include <QSize>

class QScreen;

// The present screens, the primary first.
std::vector<ScreenArea> presentScreens();

struct ScaledPlace {
    QRect rect;         // in the toolkit's units
    double scale = 1.0; // of the screen it lies on
};

struct ScaledFit {
    ScaledPlace place;
    QSize minimum; // in the toolkit's units
};
// Where a window saved at `pixels` with the minimum size `minimum` (desktop pixels) goes,
// in the toolkit's units, with both sizes cut to the present screens (see fitWindow).
ScaledFit scaledWindowFit(const PixelRect& pixels, PixelSize minimum);
// A window's rectangle in the toolkit's units on `screen`, as desktop pixels; values of
// `previous` that give the same units are kept.
PixelRect desktopPlacement(const QRect& scaled, const QScreen* screen, const PixelRect& previous);
