"""A show on a scaled screen: at scale 1, 1.5 (QT_SCALE_FACTOR) and 2 (Xft.dpi 192) the
picture fills the whole display window, and the placement keys count desktop pixels, so
the window has the place and size on the desktop that they name at scale 1."""

import os
import unittest

from norvi_case import NorviTestCase
from show_view import ShowWindows, region
from xserver import Box

# A size that every scale divides evenly, so the window is exactly this big.
DISPLAY = {"F1LEFT": 0, "F1TOP": 0, "F1W": 960, "F1H": 720, "F1MINW": 320, "F1MINH": 240,
           "F3DIALOG": 1, "F3LEFT": 980, "F3TOP": 0, "F3W": 280, "F3H": 240,
           "F3MINW": 280, "F3MINH": 240}
SHOW_TIMEOUT = 60.0
# The show starts by itself after two idle seconds: a click on a menu item would need
# the item's place in desktop pixels, which the accessibility bus reports in the scaled
# program's own units.
IDLE_START = {"KEISUU": 1000, "TIME1": 2, "TIME2": 600}


def quarters(box):
    w, h = box.width // 2, box.height // 2
    return {"top left": Box(box.x, box.y, w, h), "top right": Box(box.x + w, box.y, w, h),
            "bottom left": Box(box.x, box.y + h, w, h),
            "bottom right": Box(box.x + w, box.y + h, w, h)}


class ScaledScreenTest(NorviTestCase):
    def set_xft_dpi(self, dpi):
        path = os.path.join(self.desktop.root, "xresources")
        with open(path, "w") as resources:
            resources.write(f"Xft.dpi: {dpi}\n")
        self.desktop.tool(["xrdb", "-merge", path])
        self.addCleanup(self.desktop.tool, ["xrdb", "-remove"])

    def show_fills_its_window(self):
        self.folder.set_settings(**self.TRAY_START, **DISPLAY, **IDLE_START)
        norvi = self.start_norvi()
        self.desktop.tray_icon(norvi)
        windows = ShowWindows(self.desktop, norvi, (DISPLAY["F1W"], DISPLAY["F1H"]))
        shown = self.desktop._wait(windows.display, "the display window at F1W x F1H desktop "
                                   "pixels", SHOW_TIMEOUT)
        box = shown[1]
        # The frame's corner is where F1LEFT and F1TOP put it.
        frame = windows.frame_box(shown[0])
        self.assertEqual((frame.x, frame.y), (DISPLAY["F1LEFT"], DISPLAY["F1TOP"]))
        # The strips glide: each quarter is lit at some moment of the show.
        lit = {name: 0.0 for name in quarters(box)}
        shots = [0]

        def every_quarter_lit():
            shots[0] += 1
            shot = self.desktop.screenshot(os.path.join(self.desktop.root,
                                                        f"{self.id()}-{shots[0]}.png"))
            panel = windows.panel()
            masks = [windows.frame_box(panel[0])] if panel else []
            for name, part in quarters(box).items():
                lit[name] = max(lit[name], region(shot, part, masks).lit)
            return all(share > 0.02 for share in lit.values())
        try:
            self.desktop._wait(every_quarter_lit, "every quarter of the show lit", SHOW_TIMEOUT)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; lit shares: {lit}") from None

    def test_scale_1(self):
        self.show_fills_its_window()

    def test_scale_one_and_a_half(self):
        self.user_env["QT_SCALE_FACTOR"] = "1.5"
        self.show_fills_its_window()

    def test_scale_2_from_xft_dpi(self):
        self.set_xft_dpi(192)
        self.show_fills_its_window()


if __name__ == "__main__":
    unittest.main()
