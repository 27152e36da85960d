"""What a show puts on the screen: the display window, the info panel with its lines, and
pixel statistics of screenshots.

Both windows carry the title "ノルビ(norvi.exe)"; the display window is the one of the
size F1W x F1H, the info panel the other. The panel's memo is the program's only
read-only multi-line text, and its lines are read over AT-SPI even while it is hidden.
"""

import subprocess
from dataclasses import dataclass

import accessibility
from accessibility import Atspi, GLib, Role, State
from xserver import Box

TITLE = "ノルビ(norvi.exe)"
START = "描画スタート(&D)"


@dataclass(frozen=True)
class Region:
    """Pixel statistics of one screen region."""
    lit: float  # share of pixels brighter than black (above 8 % grey)
    colours: int  # distinct colours
    bounds: Box  # the box around the lit pixels, relative to the region

    @property
    def photo_like(self):
        # A photo: a fair area that is lit, in many colours, not a flat patch or a line.
        return self.lit > 0.01 and self.colours > 200


class ShowWindows:
    """The program's windows of a show on one desktop."""

    def __init__(self, desktop, process, display_size):
        self._x = desktop.x
        self._desktop = desktop
        self._process = process
        self._display_size = display_size

    def _visible(self):
        found = self._x.windows(pid=self._process.pid, title=TITLE, viewable=True)
        # The tray icon is a viewable window of the program too.
        icons = self._desktop.tray_icons(self._process)
        boxes = {window: self.geometry(window) for window in found if window not in icons}
        return {window: box for window, box in boxes.items() if box is not None}

    def geometry(self, window):
        """The window's client box on the screen, or None once it has gone."""
        return self._x.geometry(window)

    def display(self):
        """The display window's id and client box while it is viewable, else None."""
        for window, box in self._visible().items():
            if (box.width, box.height) == self._display_size:
                return window, box
        return None

    def panel(self):
        """The info panel's id and client box while it is viewable, else None."""
        for window, box in self._visible().items():
            if (box.width, box.height) != self._display_size:
                return window, box
        return None

    def frame_box(self, window):
        """The window's box with the window manager's frame around it."""
        return self._x.frame_box(window)

    def stacking(self):
        """The top-level windows from bottom to top as the X server stacks them, each
        given as the id of the program window it holds (a managed window sits in the
        window manager's frame, an unmanaged one directly on the root)."""
        held = {}
        for found in (self.display(), self.panel()):
            if found:
                held[self._x.top_level(found[0])] = found[0]
        return [held.get(top, top) for top in self._x.stacking()]


def memo_lines(pid):
    """The lines of the info panel's memo, or None while it cannot be read."""
    application = accessibility._application(pid)
    if application is None:
        return None
    memo = _find_memo(application)
    if memo is None:
        return None
    try:
        return Atspi.Text.get_text(memo, 0, -1).split("\n")
    except GLib.Error:
        return None


def _find_memo(accessible):
    for child in accessibility._children(accessible):
        try:
            if child.get_role() == Role.TEXT and child.get_state_set().contains(
                    State.READ_ONLY):
                return child
        except GLib.Error:
            continue
        found = _find_memo(child)
        if found is not None:
            return found
    return None


def region(shot, box, masks=()):
    """Statistics of `box` in the screenshot `shot`, with the `masks` boxes painted black
    first (the info panel is white text on black, not a photo)."""
    argv = ["convert", shot]
    for mask in masks:
        argv += ["-fill", "black", "-draw", f"rectangle {mask.x},{mask.y} "
                 f"{mask.x + mask.width - 1},{mask.y + mask.height - 1}"]
    argv += ["-crop", f"{box.width}x{box.height}+{box.x}+{box.y}", "+repage",
             "-format", "%k ", "-write", "info:",
             "-colorspace", "gray", "-threshold", "8%", "-format", "%[fx:mean] %@", "info:"]
    result = subprocess.run(argv, capture_output=True, text=True, timeout=30, check=True)
    colours, lit, bounds = result.stdout.split()
    size, x, y = bounds.split("+")
    width, height = size.split("x")
    return Region(float(lit), int(colours), Box(int(x), int(y), int(width), int(height)))
