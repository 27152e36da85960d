"""A show: started from the tray menu or by idleness, placed with the keys, stopped by the
mouse, and its placement kept at the end."""

import itertools
import os
import time
import unittest

from norvi_case import NorviTestCase
from show_view import START, ShowWindows, memo_lines, region

QUIT = "アプリケーションの終了(&Q)"
ASK_QUIT = "ノルビ(Norvi.exe)を終了します。"
STARTED = "描画開始"
STOPPED = "描画停止"
INPUT_SEEN = "操作を検知した"

DISPLAY = {"F1LEFT": 0, "F1TOP": 0, "F1W": 1024, "F1H": 768, "F3DIALOG": 1}
DISPLAY_SIZE = (DISPLAY["F1W"], DISPLAY["F1H"])
# Placement at the start, in a form the program does not write itself.
PLACEMENT = {"KAKUDO": "0", "DZ": "-2.3", "DY": "0", "KEYCHECK": 1}
# The two flat columns of the files the Windows program wrote: the keys move the picture's
# rows, which the shipped plane, filling the whole window, would hide.
COLUMNS = {"v": "0.1",
           **{f"{t}{i}{a}": "0" for t in "pq" for i in range(4) for a in "z"},
           **{f"p{i}x": x for i, x in enumerate(["-3", "0.15", "-3", "0.15"])},
           **{f"q{i}x": x for i, x in enumerate(["-0.15", "3", "-0.15", "3"])},
           **{f"{t}{i}y": y for t in "pq" for i, y in enumerate(["2.3", "2.3", "-2.3", "-2.3"])}}
# The show's first two seconds ignore input; the monitor ticks every 500 ms.
GRACE_SECONDS = 2.0
TICK_SECONDS = 0.5
IDLE_SECONDS = 2.0
# The placement after ten steps right, two up and one F2.
TILTED = {"KAKUDO": f"{0 + 10 * 0.1:f}", "DZ": f"{-2.3 - 2 * 0.02:f}", "DY": f"{0 + 0.02:f}"}
SHOW_TIMEOUT = 30.0


class ShowTest(NorviTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.shots = 0

    def start_with(self, **settings):
        norvi = self.start_in_tray(**DISPLAY, **PLACEMENT, **settings)
        self.windows = ShowWindows(self.desktop, norvi, DISPLAY_SIZE)
        return norvi

    def screenshot(self):
        self.shots += 1
        return self.desktop.screenshot(os.path.join(self.desktop.root,
                                                    f"{self.id()}-{self.shots}.png"))

    def lines(self, norvi):
        return memo_lines(norvi.pid) or []

    def wait(self, predicate, what, timeout=SHOW_TIMEOUT):
        return self.desktop._wait(predicate, what, timeout)

    def wait_seen(self, look, good, what):
        """Waits until good(look()); a timeout names what was seen last."""
        seen = []

        def looked():
            seen[:] = [look()]
            return good(seen[0])
        try:
            self.wait(looked, what)
        except AssertionError as error:
            raise AssertionError(f"{error}; seen last: {seen}") from None
        return seen[0]

    def wait_for_drawing(self, norvi):
        """Waits until the memo says the show draws and shows its frame rate."""
        def drawing():
            lines = self.lines(norvi)
            return (STARTED in lines and lines[0].startswith("fps = ")) and lines
        return self.wait(drawing, "the info panel to report drawing and its frame rate")

    def display_box(self):
        shown = self.windows.display()
        self.assertIsNotNone(shown, "the display window is not on screen")
        return shown[1]

    def shot_of_display(self):
        """A screenshot, the display window's box, and the info panel's box to black out
        (white text on black, not a photo)."""
        display = self.display_box()
        panel = self.windows.panel()
        masks = [self.windows.frame_box(panel[0])] if panel else []
        return self.screenshot(), display, masks

    def photo_halves(self):
        """Statistics of the display window's left and right halves."""
        shot, display, masks = self.shot_of_display()
        return (region(shot, display.left_half(), masks),
                region(shot, display.right_half(), masks))

    def picture(self):
        """The rows the picture covers in the display window: the strips glide sideways,
        the placement keys move them up and down."""
        shot, display, masks = self.shot_of_display()
        bounds = region(shot, display, masks).bounds
        return bounds.y, bounds.height

    def steady_picture(self):
        return self.picture(), self.picture()

    def check_panel_above_display(self, when):
        """The info panel stays in view above the display window (a failure here is
        reported, and the show goes on to be checked)."""
        with self.subTest(f"the info panel above the display window {when}"):
            stacking = self.windows.stacking()
            display, panel = self.windows.display()[0], self.windows.panel()[0]
            self.assertIn(panel, stacking, "the info panel is not stacked among the windows")
            self.assertGreater(stacking.index(panel), stacking.index(display),
                               "the display window covers the info panel")

    def quit_by_the_menu(self, norvi):
        """Quits from the tray menu, answers the question yes, and waits for a clean end."""
        menu = self.desktop.open_tray_menu(norvi)
        self.desktop.choose(menu, QUIT)
        box = self.desktop.wait_for_message(norvi)
        self.assertEqual(box.text, ASK_QUIT)
        self.desktop.answer(box, "はい")
        self.assertEqual(self.desktop.wait_for_exit(norvi), 0)

    def test_show_from_the_tray_placed_with_keys_stopped_by_the_mouse(self):
        norvi = self.start_with(**COLUMNS)
        menu = self.desktop.open_tray_menu(norvi)
        self.desktop.choose(menu, START)

        self.wait(self.windows.display, "the display window")
        shown = time.monotonic()
        self.wait(self.windows.panel, "the info panel")
        self.wait_for_drawing(norvi)
        self.wait_seen(self.photo_halves,
                       lambda halves: all(half.photo_like for half in halves),
                       "photos on both halves of the display window")
        self.check_panel_above_display("at the start")

        # Placement keys, Shift held, past the first two seconds in which input is ignored
        # anyway: neither the click nor the keys stop the show.
        time.sleep(max(0.0, shown + GRACE_SECONDS + TICK_SECONDS - time.monotonic()))
        # Compared once the picture holds still (the fade-in over): then only the keys
        # move it up or down.
        before = self.wait_seen(self.steady_picture, lambda rows: rows[0] == rows[1],
                                "the picture to hold still")[0]
        x = self.desktop.x
        x.key_down("Shift_L")
        try:
            display = self.windows.display()[0]
            self.desktop.click(*self.display_box().center)
            self.desktop._wait(lambda: x.active_window() == display,
                               "the clicked display window to get the keyboard", SHOW_TIMEOUT)
            # Taken by the program at a tick of the monitor, which saw the keys as recent
            # input with Shift held.
            self.give_placement_keys(norvi, ["Right"] * 10 + ["Up"] * 2 + ["F2"], TILTED)
            self.wait_seen(self.picture, lambda now: now != before,
                           f"the picture to move from {before} after the placement keys")
            self.assertIsNotNone(self.windows.display(), "input with Shift held stopped it")
            self.assertIsNotNone(self.windows.panel())
            self.check_panel_above_display("after a click on the display window")
        finally:
            x.key_up("Shift_L")

        # Shift released: the mouse now stops the show (once the release is a second old).
        places = itertools.cycle((600, 640))

        def stopped_by_the_mouse():
            x.move_pointer(next(places), 500)
            return self.windows.display() is None
        self.wait(stopped_by_the_mouse, "the mouse to stop the show")
        self.assertIsNone(self.windows.panel(), "the info panel stayed after the stop")
        lines = self.lines(norvi)
        self.assertEqual(lines[-1], STOPPED, lines)
        self.assertIn(INPUT_SEEN, lines[:-1], lines)

        # Quitting writes the placement the keys gave.
        self.quit_by_the_menu(norvi)
        settings = self.folder.settings()
        self.assertEqual({key: settings[key] for key in TILTED}, TILTED)

    def test_show_starts_by_itself_after_the_idle_time(self):
        # TIME1 units of KEISUU ms.
        norvi = self.start_with(KEISUU=1000, TIME1=int(IDLE_SECONDS))
        self.desktop.x.move_pointer(700, 300)
        # The last input comes no sooner than this.
        idle_from = time.monotonic()
        self.desktop.x.move_pointer(701, 301)

        shown = self.wait(lambda: self.windows.display() and time.monotonic(),
                          "the show to start by itself")
        # The show must not come before the idle time is up (the server's idle counter and
        # this process read the same clock); how soon after it comes is for the monitor's
        # unit tests to check.
        self.assertGreaterEqual(shown - idle_from, IDLE_SECONDS - 0.2,
                                "the show started before the idle time")
        self.wait_for_drawing(norvi)
        self.assertIsNotNone(self.windows.panel())

    def test_minimums_beyond_the_screen_are_cut_to_it(self):
        # The show draws into a frame buffer of its window's size: one beyond the screen is
        # more than the X server takes, and the program would crash sending it.
        huge = {"F1MINW": 100000, "F1MINH": 100000, "F3MINW": 100000, "F3MINH": 100000}
        norvi = self.start_in_tray(**DISPLAY, **PLACEMENT, **huge, KEISUU=1000,
                                   TIME1=int(IDLE_SECONDS))
        self.windows = ShowWindows(self.desktop, norvi, self.desktop.size)
        self.desktop.x.move_pointer(700, 300)
        # Started by itself after the idle time, as when it crashed; the display window
        # and the info panel each as large as the screen.
        shown = self.wait(lambda: len(self.windows._visible()) == 2 and self.windows._visible(),
                          "the show to start by itself with its two windows")
        self.wait_for_drawing(norvi)
        width, height = self.desktop.size
        for window, box in shown.items():
            self.assertLessEqual(box.width, width, window)
            self.assertLessEqual(box.height, height, window)
        self.assertIn((width, height), [(box.width, box.height) for box in shown.values()])
        self.assert_still_running(norvi)

        # Stopped by the mouse and ended from the menu as ever, the stored minimums kept.
        places = itertools.cycle((600, 640))

        def stopped_by_the_mouse():
            self.desktop.x.move_pointer(next(places), 500)
            return not self.windows._visible()
        self.wait(stopped_by_the_mouse, "the mouse to stop the show")
        self.assert_still_running(norvi)
        self.quit_by_the_menu(norvi)
        settings = self.folder.settings()
        self.assertEqual({key: settings[key] for key in huge},
                         {key: str(value) for key, value in huge.items()})

if __name__ == "__main__":
    unittest.main()
