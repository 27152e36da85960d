// Window placements between desktop pixels and the toolkit's scaled units, and the place
// of a saved window among the screens present. The placement keys (F1*, F3*) count
// desktop pixels, the X server's own, at every scale: a file keeps its meaning when the
// scale changes. The toolkit places windows in scaled units; on each screen both agree
// on the screen's top-left corner.
#pragma once

#include <cstddef>
#include <vector>

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// A present screen: its area in desktop pixels and its scale (desktop pixels per unit).
struct ScreenArea {
    PixelRect pixels;
    double scale = 1.0;
};

// Rounded to the nearest, as the toolkit rounds.
int toDesktopPixels(int units, double scale);
int toScaledUnits(int pixels, double scale);
PixelRect toScaledUnits(const PixelRect& pixels, const ScreenArea& screen);
// A value of `previous` that gives the same units is kept: a round trip through the
// coarser units must not move a window by a pixel at every write-back.
PixelRect toDesktopPixels(const PixelRect& units, const ScreenArea& screen,
                          const PixelRect& previous);

// How many pixels of `rect` lie on at least one of the screens.
long long areaOnScreens(const PixelRect& rect, const std::vector<ScreenArea>& screens);

struct ScreenPlace {
    PixelRect pixels;
    std::size_t screen = 0; // index into the screens
};

// Where a saved window goes. When at least half of it lies on the present screens it stays
// where it is (on the screen that holds most of it). Otherwise it goes onto screens[0],
// the primary: its size cut to the screen's, moved the least that puts it wholly on it.
// No screen at all leaves it where it is.
ScreenPlace placeOnScreens(const PixelRect& saved, const std::vector<ScreenArea>& screens);

// The smallest rectangle that holds every screen: the virtual desktop. Empty without screens.
PixelRect virtualDesktop(const std::vector<ScreenArea>& screens);

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct WindowFit {
    ScreenPlace place;
    PixelSize minimum;
};

// A saved window's size and minimum size, each side clamped to 0 ... the virtual desktop's,
// and its place for that size (see placeOnScreens). The show draws into a frame buffer of
// the window's size, and the display cannot take buffers of any size, so a window (or a
// minimum size) larger than all screens together is cut to them. Values that fit stay
// exactly as saved. Without screens the sizes stay as they are.
WindowFit fitWindow(const PixelRect& saved, PixelSize minimum,
                    const std::vector<ScreenArea>& screens);
