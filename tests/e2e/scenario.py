"""The fixture of the scenario tests: norvi as a person meets it, with minutes made seconds
(KEISUU=1000, so TIME1 and TIME2 count seconds), watched the way a person watches it.

A show is "on" while the display window is viewable (its X map state); the info panel's
lines are read over AT-SPI. Input is given as a person gives it, through the X server, so
that the server's idle counter, which the program reads, sees it.

Times are checked for order, not for promptness: each thing the test does or sees is a
`Moment` known to lie between two readings of the clock, so "not before" holds however
late this process looks, and "by then" allows a busy machine plenty. The exact rules of
the monitor are the unit tests' (tests/app/MonitorTest.cpp).
"""

import contextlib
import os
import shutil
import signal
import subprocess
import time
from dataclasses import dataclass

import accessibility
from desktop import POLL_SECONDS
from norvi_case import NorviTestCase
from show_view import TITLE, _find_memo

# The monitor looks every 500 ms; input within the last two looks counts as recent.
TICK = 0.5
# The first two seconds of a show ignore input.
GRACE = 2.0
# "Not before": the program's clock and the X server's idle counter agree with this
# process's clock to the millisecond; what is left is the moment between the program's
# decision and the window's change on screen.
EARLY_SLACK = 0.5
# "By then": the program's reaction on a shared machine that may be busy with other work.
LATE_SLACK = 10.0
# How long a test keeps looking for a wrong show after the moment that show would come.
LOOK_PAST = 3.0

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


@dataclass(frozen=True)
class Moment:
    """When something happened, as far as this process can tell: not before `earliest`,
    not after `latest` (both time.monotonic())."""
    earliest: float
    latest: float


def doing(action):
    """Runs `action` (something the test does to the desktop); returns its Moment."""
    before = time.monotonic()
    action()
    return Moment(before, time.monotonic())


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
        for window in self.desktop.x.windows(pid=self.norvi.pid, title=TITLE, viewable=True):
            box = self.desktop.x.geometry(window)
            if box is not None and (box.width, box.height) == size:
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

    def wait_for_moment(self, predicate, what, timeout):
        """Waits until predicate() holds; returns the Moment it came true: after the start
        of the last look that found it false (of the first look, when that one found it
        true already), by the end of the look that found it true."""
        looked = [None]

        def look():
            began = time.monotonic()
            if predicate():
                return Moment(looked[0] if looked[0] is not None else began, time.monotonic())
            looked[0] = began
            return None
        return self.wait_for(look, what, timeout)

    def wait_for_show(self, timeout):
        """Waits until the display window is on screen; returns the Moment it came."""
        return self.wait_for_moment(self.showing, "the show to start", timeout)

    def wait_for_drawing(self, timeout=20):
        """Waits until the info panel says the show draws: the window comes up before the
        first batch is built, and a stop during the build leaves other lines behind."""
        self.wait_for(lambda: self.lines()[-1:] == [STARTED], "the show to draw", timeout)

    def wait_for_stop(self, timeout):
        """Waits until the display window has gone; returns the Moment it went."""
        return self.wait_for_moment(lambda: not self.showing(), "the show to stop", timeout)

    def assert_no_show_until(self, deadline, why):
        """Looks until `deadline` (monotonic) and fails at the first look that finds the
        display window on screen."""
        while time.monotonic() < deadline:
            if self.showing():
                self.fail(f"a show started {why}")
            time.sleep(POLL_SECONDS)

    def assert_showing_until(self, deadline, why):
        while time.monotonic() < deadline:
            if not self.showing():
                self.fail(f"the show stopped {why}; the panel says {self.lines()}")
            time.sleep(POLL_SECONDS)

    def assert_stopped_for(self, reason):
        """The log ends with the reason of the stop and the lines of the stop itself."""
        lines = self.wait_for(
            lambda: (lambda seen: seen[-len(STOP_TAIL):] == STOP_TAIL and seen)(self.lines()),
            "the info panel to report the stop", 10)
        self.assertEqual(lines[-len(STOP_TAIL) - 1:], [reason, *STOP_TAIL], lines)
        return lines

    def assert_came_between(self, event, cause, low, high, what):
        """`event` came no sooner than `low` seconds after `cause` (both Moments), and not
        later than `high` plus the slack of a busy machine."""
        at_most = event.latest - cause.earliest
        at_least = event.earliest - cause.latest
        self.assertGreaterEqual(at_most, low - EARLY_SLACK, f"{what} came too early "
                                f"({at_least:.2f} to {at_most:.2f} s after; expected from "
                                f"{low:.1f} s)")
        self.assertLessEqual(at_least, high + LATE_SLACK, f"{what} came too late "
                             f"({at_least:.2f} to {at_most:.2f} s after; expected by "
                             f"{high:.1f} s)")

    # --- what a person does --------------------------------------------------------------

    def touch(self):
        """Moves the mouse a little, as a person does; returns the Moment of the move."""
        self._spot = 1 - self._spot
        return doing(lambda: self.desktop.x.move_pointer(*POINTER_SPOTS[self._spot]))

    def keep_touching_until(self, deadline):
        """Moves the mouse every 100 ms until `deadline`; returns the last move's Moment."""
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
        the Moment of the last click."""
        menu = self.desktop.open_tray_menu(self.norvi)
        for submenu in path[:-1]:
            with accessibility.MenuWatch(self.norvi.pid) as watch:
                self.desktop.choose(menu, submenu)
                menu = self.wait_for(watch.menu, f"the submenu {submenu}", 10)
        return doing(lambda: self.desktop.choose(menu, path[-1]))

    @contextlib.contextmanager
    def shift_held(self):
        """Holds Shift down. The monitor reads the key only when it looks: until it has
        (during a show, `wait_for_keyboard` reports when), input ends the show as without it."""
        self.desktop.x.key_down("Shift_L")
        try:
            yield
        finally:
            self.desktop.x.key_up("Shift_L")

    def wait_for_keyboard(self):
        """With Shift held while the show draws, the monitor hands the display window the
        keyboard at its next tick: no click is needed."""
        display = self.display_window()
        self.assertIsNotNone(display, "the display window is not on screen")
        self.wait_for(lambda: self.desktop.x.active_window() == display,
                      "the display window to get the keyboard with Shift held", 20)

    def press_placement_keys(self, *keys, expected):
        """Holds Shift, waits for the display window to have the keyboard, presses the
        keys and waits until the program has taken the placement `expected` (settings
        keys) from them; the show goes on."""
        with self.shift_held():
            self.wait_for_keyboard()
            self.give_placement_keys(self.norvi, keys, expected)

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
