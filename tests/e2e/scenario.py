"""The fixture of the scenario tests: norvi as a person meets it, with minutes made seconds
(KEISUU=1000, so TIME1 and TIME2 count seconds), watched the way a person watches it.

A show is "on" while the display window is viewable (xdotool --onlyvisible, that is the
X map state); the info panel's lines are read over AT-SPI. Input is given as a person
gives it, through the X server (xdotool), so that the server's idle counter, which the
program reads, sees it.

Timing checks leave room for a busy machine: the program looks twice a second, and this
process sees a change only at its next look.
"""

import contextlib
import os
import re
import shutil
import signal
import subprocess
import time

import accessibility
from norvi_case import NorviTestCase
from show_view import TITLE, _find_memo

# The monitor looks every 500 ms; input within the last two looks counts as recent.
TICK = 0.5
# The first two seconds of a show ignore input.
GRACE = 2.0
# Slack for "not earlier than": the clocks of this process and of the X server's idle
# counter agree, but each observation is a little late.
EARLY_SLACK = 0.5
# Slack for "by then": a tick, the program's reaction and this process's next look, on a
# machine shared with others.
LATE_SLACK = 3.0

STARTED = "描画開始"
STOPPING = "描画終了処理中"
STOPPED = "描画停止"
INPUT_SEEN = "操作を検知した"
TIME_UP = "描画終了時刻"
SAVER_SEEN = "ｽｸﾘｰﾝｾｰﾊﾞｰ起動"
# What every stop leaves at the end of the log, after the line that says why: the stop's
# own line, the texture release's line and the stopped line.
STOP_TAIL = [STOPPING, STOPPING, STOPPED]

START = "描画スタート(&D)"
QUIT = "アプリケーションの終了(&Q)"
ASK_QUIT = "ノルビ(Norvi.exe)を終了します。"

# A small display window in the top left corner, the info panel beside it: neither hides
# the other, and the pointer can be moved where neither is.
WINDOWS = {"F1LEFT": 0, "F1TOP": 0, "F1W": 480, "F1H": 360, "F1MINW": 320, "F1MINH": 240,
           "F3DIALOG": 1, "F3LEFT": 560, "F3TOP": 0, "F3MINW": 280, "F3MINH": 240}
# Minutes made seconds; a show long enough that only the scenario ends it.
SECONDS = {"KEISUU": 1000, "TIME1": 3, "TIME2": 60}
# Where the pointer goes to give input: away from the windows and the tray.
POINTER_SPOTS = ((900, 500), (903, 503))


class ScenarioCase(NorviTestCase):
    SETTINGS = {**WINDOWS, **SECONDS}

    def setUp(self):
        super().setUp()
        self._spot = 0

    def start_scenario(self, **settings):
        """Starts norvi into the tray with the scenario settings (and these)."""
        self.settings = {**self.SETTINGS, **settings}
        self.norvi = self.start_in_tray(**self.settings)
        self._memo = None
        return self.norvi

    @property
    def time1(self):
        return float(self.settings["TIME1"]) * float(self.settings["KEISUU"]) / 1000

    @property
    def time2(self):
        return float(self.settings["TIME2"]) * float(self.settings["KEISUU"]) / 1000

    # --- what a person sees --------------------------------------------------------------

    def display_window(self):
        """The display window's id while it is viewable, else None. It is the program's
        window of the title and of the size F1W x F1H (the info panel and the settings
        dialog carry the same title)."""
        size = (int(self.settings["F1W"]), int(self.settings["F1H"]))
        found = self.desktop.tool(
            ["xdotool", "search", "--onlyvisible", "--pid", str(self.norvi.pid), "--name",
             f"^{re.escape(TITLE)}$"], check=False).split()
        for window in found:
            geometry = self.desktop.tool(["xdotool", "getwindowgeometry", "--shell", window],
                                         check=False)
            values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
            if (int(values.get("WIDTH", -1)), int(values.get("HEIGHT", -1))) == size:
                return window
        return None

    def showing(self):
        self.assert_still_running(self.norvi)
        return self.display_window() is not None

    def lines(self):
        """The info panel's log lines 1 to 8 (line 0 is the frame rate), empty ones left
        out. The panel's memo is looked up once: during a batch build the program answers
        one question between two photos, too slow for a walk through its windows."""
        if self._memo is None and not self._look_up_memo():
            return []
        try:
            text = accessibility.Atspi.Text.get_text(self._memo, 0, -1)
        except accessibility.GLib.Error:
            self._memo = None
            return []
        return [line for line in text.split("\n")[1:] if line]

    def _look_up_memo(self):
        application = accessibility._application(self.norvi.pid)
        self._memo = (application and _find_memo(application)) or None
        return self._memo is not None

    def watch_panel(self):
        """Looks the info panel's memo up now (it is found once the panel has been on
        screen), so that later reads are single questions."""
        self.wait_for(self._look_up_memo, "the info panel over AT-SPI", 20)

    def wait_for(self, predicate, what, timeout):
        return self.desktop._wait(predicate, what, timeout)

    def wait_for_show(self, timeout):
        """Waits until the display window is on screen; returns when it was seen."""
        return self.wait_for(lambda: self.showing() and time.monotonic(),
                             "the show to start", timeout)

    def wait_for_drawing(self, timeout=20):
        """Waits until the info panel says the show draws: the window comes up before the
        first batch is built, and a stop during the build leaves other lines behind."""
        self.wait_for(lambda: self.lines()[-1:] == [STARTED], "the show to draw", timeout)

    def wait_for_stop(self, timeout):
        """Waits until the display window has gone; returns when it was seen gone."""
        return self.wait_for(lambda: not self.showing() and time.monotonic(),
                             "the show to stop", timeout)

    def assert_no_show_until(self, deadline, why):
        """Looks until `deadline` (monotonic) and fails at the first look that finds the
        display window on screen."""
        while time.monotonic() < deadline:
            if self.showing():
                self.fail(f"a show started {why}")
            time.sleep(0.1)

    def assert_showing_until(self, deadline, why):
        while time.monotonic() < deadline:
            if not self.showing():
                self.fail(f"the show stopped {why}; the panel says {self.lines()}")
            time.sleep(0.1)

    def assert_stopped_for(self, reason):
        """The log ends with the reason of the stop and the lines of the stop itself."""
        lines = self.wait_for(
            lambda: (lambda seen: seen[-len(STOP_TAIL):] == STOP_TAIL and seen)(self.lines()),
            "the info panel to report the stop", 10)
        self.assertEqual(lines[-len(STOP_TAIL) - 1:], [reason, *STOP_TAIL], lines)
        return lines

    def assert_came_between(self, seen, since, low, high, what):
        """`seen` - `since` lies in [low - EARLY_SLACK, high + LATE_SLACK]."""
        after = seen - since
        self.assertGreaterEqual(after, low - EARLY_SLACK, f"{what} came too early "
                                f"({after:.2f} s; expected from {low:.1f} s)")
        self.assertLessEqual(after, high + LATE_SLACK, f"{what} came too late "
                             f"({after:.2f} s; expected by {high:.1f} s)")

    # --- what a person does --------------------------------------------------------------

    def touch(self):
        """Moves the mouse a little, as a person does; returns when the move was done."""
        self._spot = 1 - self._spot
        x, y = POINTER_SPOTS[self._spot]
        self.desktop.tool(["xdotool", "mousemove", str(x), str(y)])
        return time.monotonic()

    def keep_touching_until(self, deadline):
        """Moves the mouse every 100 ms until `deadline`; returns the last move's time."""
        last = self.touch()
        while time.monotonic() + 0.1 < deadline:
            time.sleep(0.1)
            last = self.touch()
        return last

    def stop_by_the_mouse(self, within):
        """Moves the mouse until the show has gone, for at most `within` seconds."""
        def stopped():
            self.touch()
            return not self.showing()
        self.wait_for(stopped, "the mouse to stop the show", within)

    def choose_from_tray(self, *path):
        """Chooses an item of the tray menu, through submenus (their items first); returns
        the time just before the last click."""
        menu = self.desktop.open_tray_menu(self.norvi)
        for submenu in path[:-1]:
            with accessibility.MenuWatch(self.norvi.pid) as watch:
                self.desktop.choose(menu, submenu)
                menu = self.wait_for(watch.menu, f"the submenu {submenu}", 10)
        before = time.monotonic()
        self.desktop.choose(menu, path[-1])
        return before

    @contextlib.contextmanager
    def shift_held(self):
        """Holds Shift down. The monitor reads the key only when it looks: a hold between
        two looks goes unseen, and the input during it ends the show."""
        self.desktop.tool(["xdotool", "keydown", "shift"])
        try:
            time.sleep(2 * TICK)
            yield
        finally:
            self.desktop.tool(["xdotool", "keyup", "shift"])

    def wait_for_keyboard(self):
        """With Shift held during a show's first batch, the monitor hands the display
        window the keyboard at its next tick: no click is needed."""
        display = self.display_window()
        self.assertIsNotNone(display, "the display window is not on screen")
        self.wait_for(lambda: self.desktop.tool(
            ["xdotool", "getactivewindow"], check=False).strip() == display,
            "the display window to get the keyboard with Shift held", 10)

    def press_placement_keys(self, *keys):
        """Holds Shift, waits for the display window to have the keyboard and presses the
        keys; the show goes on."""
        with self.shift_held():
            self.wait_for_keyboard()
            self.desktop.tool(["xdotool", "key", "--delay", "40", *keys])

    @contextlib.contextmanager
    def running_program_named(self, name):
        """A process whose program file is called `name` (a copy of sleep) runs meanwhile:
        with ".scr" at the end, a screen saver as the program sees one."""
        folder = os.path.join(self.desktop.root, f"saver-{os.getpid()}-{time.monotonic_ns()}")
        os.mkdir(folder)
        program = os.path.join(folder, name)
        shutil.copy("/bin/sleep", program)
        process = subprocess.Popen(["setpriv", "--pdeathsig", "TERM", "--", program, "600"],
                                   start_new_session=True)
        try:
            yield process
        finally:
            process.send_signal(signal.SIGTERM)
            process.wait(timeout=10)
            shutil.rmtree(folder, ignore_errors=True)

