"""Two monitors side by side on one X screen, and a monitor that has gone. A saved place on
the second monitor is kept; a saved place mostly off the present monitors comes onto the
primary one with its size kept, and the settings file keeps the saved place until the exit
writes back where the windows were."""

import signal
import unittest

from desktop import Desktop
from norvi_case import NorviTestCase, program_dir
from show_view import ShowWindows
from xserver import Box

# One X screen of two full-HD monitors; -noreset keeps the monitors when clients come and go.
LEFT = Box(0, 0, 1920, 1080)
RIGHT = Box(1920, 0, 1920, 1080)
SIZES = {"F1W": 800, "F1H": 600, "F1MINW": 320, "F1MINH": 240, "F3DIALOG": 1,
         "F3W": 280, "F3H": 240, "F3MINW": 280, "F3MINH": 240}
# The show starts by itself after two idle seconds.
IDLE_START = {"KEISUU": 1000, "TIME1": 2, "TIME2": 600}
SHOW_TIMEOUT = 60.0


def overlap(box, monitor):
    width = min(box.x + box.width, monitor.x + monitor.width) - max(box.x, monitor.x)
    height = min(box.y + box.height, monitor.y + monitor.height) - max(box.y, monitor.y)
    return max(0, width) * max(0, height)


class TwoMonitorTest(NorviTestCase):
    @classmethod
    def setUpClass(cls):
        cls.program_dir = program_dir()
        cls.desktop = cls.enterClassContext(Desktop(3840, 1080, server_args=["-noreset"]))

    def set_monitors(self, *monitors):
        """Splits the X screen into the named monitors; the first holds the output, so the
        toolkit takes it for the primary one."""
        for name in ("RIGHT", "LEFT"):
            self.desktop.tool(["xrandr", "--delmonitor", name], check=False)
        for index, (name, box) in enumerate(monitors):
            geometry = f"{box.width}/508x{box.height}/286+{box.x}+{box.y}"
            self.desktop.tool(["xrandr", "--setmonitor", name, geometry,
                               "screen" if index == 0 else "none"])
        listed = self.desktop.tool(["xrandr", "--listmonitors"])
        self.assertIn(f"Monitors: {len(monitors)}", listed)

    def show_windows(self, saved):
        """Starts the program with the saved places and waits for a show's windows; returns
        the process and the frame boxes of the display window and the info panel."""
        self.folder.set_settings(**self.TRAY_START, **SIZES, **IDLE_START, **saved)
        norvi = self.start_norvi()
        self.desktop.tray_icon(norvi)
        windows = ShowWindows(self.desktop, norvi, (SIZES["F1W"], SIZES["F1H"]))

        def both():
            display, panel = windows.display(), windows.panel()
            return display and panel and (display, panel)
        (display, own), (panel, _) = self.desktop._wait(both, "the show's windows",
                                                        SHOW_TIMEOUT)
        self.assertEqual((own.width, own.height), (SIZES["F1W"], SIZES["F1H"]))
        return norvi, windows.frame_box(display), windows.frame_box(panel)

    def test_a_place_on_the_second_monitor_is_kept(self):
        self.set_monitors(("LEFT", LEFT), ("RIGHT", RIGHT))
        saved = {"F1LEFT": 2400, "F1TOP": 200, "F3LEFT": 3400, "F3TOP": 100}
        norvi, display, panel = self.show_windows(saved)
        self.assertEqual(((display.x, display.y), (panel.x, panel.y)),
                         ((2400, 200), (3400, 100)))
        norvi.send_signal(signal.SIGTERM)
        self.assertEqual(self.desktop.wait_for_exit(norvi), 0)

    def test_places_on_a_monitor_that_has_gone_come_onto_the_primary_one(self):
        self.set_monitors(("LEFT", LEFT))
        saved = {"F1LEFT": 2400, "F1TOP": 200, "F3LEFT": 5000, "F3TOP": 100}
        norvi, display, panel = self.show_windows(saved)
        for name, box in (("display window", display), ("info panel", panel)):
            # Wholly on the primary monitor but for the window manager's frame, which the
            # saved size leaves out.
            self.assertGreater(overlap(box, LEFT), 0.9 * box.width * box.height,
                               f"the {name} is not on the primary monitor: {box}")
        # The file keeps the saved places while the program runs ...
        self.assertEqual({key: self.folder.setting(key) for key in saved},
                         {key: str(value) for key, value in saved.items()})
        # ... and the exit writes back where the windows were.
        self.wait_for_placement_capture(norvi, {"F1LEFT": display.x, "F3LEFT": panel.x})
        norvi.send_signal(signal.SIGTERM)
        self.assertEqual(self.desktop.wait_for_exit(norvi), 0)
        # The window manager may still nudge a window by a pixel after it was looked at;
        # what counts is that the file now holds the places on the primary monitor.
        written = (int(self.folder.setting("F1LEFT")), int(self.folder.setting("F3LEFT")))
        for seen, kept in zip((display.x, panel.x), written):
            self.assertLessEqual(abs(kept - seen), 2, f"written {written}, seen {seen}")
            self.assertLess(kept, LEFT.x + LEFT.width)


if __name__ == "__main__":
    unittest.main()
