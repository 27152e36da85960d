"""Norvi on a Wayland desktop, as an X client of the compositor's XWayland, which has no
screen-saver extension: the idle time comes from the compositor, through GNOME's idle
monitor under mutter and through the Wayland idle notifications under sway. On both the
show comes by itself after TIME1 without input and goes at the input the compositor counts;
under mutter it stays away while the desktop's screen saver says it is on, and the tray
icon goes to a StatusNotifier panel, there being no XEmbed tray."""

import os
import sys
import tempfile
import time
import unittest

from gi.repository import Gio, GLib

from desktop import DEFAULT_TIMEOUT, Desktop, wait_until
from norvi_case import SANITIZER_REPORT, program_dir
from program_folder import ProgramFolder
from scenario import EARLY_SLACK, GRACE, LATE_SLACK, LOOK_PAST, TICK, WINDOWS, doing
from screensaver_service import GNOME, ScreenSaverService
from show_view import TITLE
from test_tray_sni import ITEM, PANEL, WATCHER, WATCHER_PATH, registered_item
from wayland_session import MutterSession, SwaySession

SETTINGS = {"FIRST": 0, **WINDOWS, "KEISUU": 1000, "TIME1": 3, "TIME2": 60}
NO_SOURCE = "norvi: no source of the idle time"


class WaylandIdle:
    """What every compositor's session must give; SESSION is the session class, SOURCE
    the log line that names the idle source norvi should choose there."""

    SESSION = None
    SOURCE = None
    # A tiling compositor gives the display window the workspace instead of its own size
    # (the info panel, a tool window, keeps its smaller one).
    TILES = False

    @classmethod
    def setUpClass(cls):
        cls.program_dir = program_dir()
        cls.session = cls.enterClassContext(cls.SESSION())
        cls.x = cls.session.x_server()
        cls.addClassCleanup(cls.x.close)

    def setUp(self):
        root = tempfile.mkdtemp(prefix="test-", dir=self.session.root)
        self.user_env = Desktop.user_folders(root)
        self.folder = ProgramFolder(self.program_dir, root)
        self.folder.set_settings(**SETTINGS)
        self.norvi = None
        self.name = f"norvi.{type(self).__name__}.{self.id().rsplit('.', 1)[-1]}"
        self.addCleanup(self.stop_norvi)

    def start_norvi(self):
        # The test's own runtime folder is not the compositor's: the Wayland display by
        # its full path.
        wayland = os.path.join(self.session.runtime_dir, self.session.env["WAYLAND_DISPLAY"])
        self.norvi = self.session.start_program(
            [self.folder.norvi], self.name,
            {**self.user_env, "QT_QPA_PLATFORM": "xcb", "ASAN_OPTIONS": "detect_leaks=0",
             "QT_FORCE_STDERR_LOGGING": "1", "WAYLAND_DISPLAY": wayland})

    def stop_norvi(self):
        if self.norvi is None:
            return
        self.session.stop_program(self.norvi)
        log = self.log()
        match = SANITIZER_REPORT.search(log)
        if match:
            self.fail(f"norvi reports: {log[match.start():match.start() + 3000]}")

    def log(self):
        return self.session.log(self.name)

    def time1(self):
        return SETTINGS["TIME1"] * SETTINGS["KEISUU"] / 1000

    # --- what the test sees -------------------------------------------------------------

    def display_window(self):
        """The show's display window on the screen, or None."""
        if self.norvi.poll() is not None:
            self.fail(f"norvi ended ({self.norvi.returncode}):\n{self.log()}")
        width, height = SETTINGS["F1W"], SETTINGS["F1H"]
        for window in self.x.windows(pid=self.norvi.pid, title=TITLE, viewable=True):
            box = self.x.geometry(window)
            if box is None:
                continue
            if (box.width, box.height) == (width, height) or (
                    self.TILES and box.width > width and box.height > height):
                return window
        return None

    def showing(self):
        return self.display_window() is not None

    def wait_for(self, predicate, what, timeout):
        try:
            return wait_until(predicate, what, timeout)
        except AssertionError as failure:
            raise AssertionError(f"{failure}\nnorvi wrote:\n{self.log()}") from None

    def moment_when(self, predicate, what, timeout):
        """Waits until predicate() holds; returns the monotonic time of the look before
        (the earliest it can have come true) and of the look that found it."""
        looked = [time.monotonic()]

        def look():
            before = time.monotonic()
            if predicate():
                return True
            looked[0] = before
            return False
        self.wait_for(look, what, timeout)
        return looked[0], time.monotonic()

    def wait_for_source(self):
        self.wait_for(lambda: self.SOURCE in self.log() or NO_SOURCE in self.log(),
                      "norvi to choose its idle source", 60)
        self.assertIn(self.SOURCE, self.log())

    # --- the cases ----------------------------------------------------------------------

    def test_show_comes_after_the_idle_time_and_goes_at_compositor_input(self):
        self.start_norvi()
        self.wait_for_source()
        touched = doing(self.session.move_pointer)
        _, shown = self.moment_when(self.showing, "the show to start by itself",
                                                 self.time1() + LATE_SLACK + 20)
        self.assertGreaterEqual(shown - touched.earliest, self.time1() - EARLY_SLACK,
                                "the show came before the idle time was up")

        # Without input it stays on past its first seconds, which ignore input.
        display = self.display_window()
        self.assertIsNotNone(display, "the show went without input")
        self.assertTrue(self.x.stays_mapped(display, shown + GRACE + TICK + LOOK_PAST),
                        f"the show went without input\nnorvi wrote:\n{self.log()}")
        moved = doing(self.session.move_pointer)
        gone_earliest, _ = self.moment_when(lambda: not self.showing(),
                                            "the input to stop the show", LATE_SLACK + 10)
        self.assertGreaterEqual(gone_earliest + EARLY_SLACK, moved.earliest,
                                "the show went before the input")


class MutterIdle(WaylandIdle, unittest.TestCase):
    SESSION = MutterSession
    SOURCE = "norvi: idle time from org.gnome.Mutter.IdleMonitor"

    def test_desktop_screen_saver_holds_the_show_off(self):
        with ScreenSaverService(self.session.env, GNOME, active=True) as saver:
            self.start_norvi()
            self.wait_for_source()
            touched = doing(self.session.move_pointer)
            # The saver is asked once the idle time is up, and keeps the show away.
            self.wait_for(lambda: saver.questions() > 0, "norvi to ask the screen saver",
                          self.time1() + LATE_SLACK + 20)
            self.assertGreaterEqual(time.monotonic() - touched.earliest,
                                    self.time1() - EARLY_SLACK,
                                    "the screen saver was asked before the idle time was up")
            # Norvi asks again on each tick while the idle time is up; through two more
            # questions no show comes.
            asked = saver.questions()

            def asked_twice_more_without_a_show():
                self.assertFalse(self.showing(),
                                 "a show started while the desktop's screen saver was on")
                return saver.questions() >= asked + 2
            self.wait_for(asked_twice_more_without_a_show,
                          "norvi to ask the screen saver again", LOOK_PAST + 2 * TICK + LATE_SLACK)

            # Once the saver has gone, the idle time still being up, the show comes.
            saver.set_active(False)
            self.moment_when(self.showing, "the show to start after the screen saver went",
                             LATE_SLACK + 20)

    def test_tray_icon_goes_to_a_status_notifier_panel(self):
        panel = self.session.start_program([sys.executable, PANEL], "panel", {})
        self.addCleanup(self.session.stop_program, panel)
        bus = Gio.DBusConnection.new_for_address_sync(
            self.session.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.addCleanup(bus.close_sync, None)

        def call(service, path, interface, method, args, reply):
            return bus.call_sync(service, path, interface, method, args,
                                 GLib.VariantType(reply), Gio.DBusCallFlags.NO_AUTO_START,
                                 10000, None).unpack()

        def watched(name):
            self.assertIsNone(panel.poll(), self.session.log("panel"))
            try:
                return call(WATCHER, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
                            GLib.Variant("(ss)", (WATCHER, name)), "(v)")[0]
            except GLib.Error:
                return None  # the panel has not taken the watcher's name yet

        self.wait_for(lambda: watched("IsStatusNotifierHostRegistered"), "the panel's host",
                      DEFAULT_TIMEOUT)
        self.start_norvi()

        def norvi_item():
            self.assertIsNone(self.norvi.poll(), self.log())
            self.assertIsNone(panel.poll(), self.session.log("panel"))
            try:
                return registered_item(call, self.norvi.pid)
            except GLib.Error:
                return None  # the panel has not answered
        service, path = self.wait_for(norvi_item, "norvi's item on the panel", 60)
        title = call(service, path, "org.freedesktop.DBus.Properties", "Get",
                     GLib.Variant("(ss)", (ITEM, "Title")), "(v)")[0]
        self.assertEqual(title, "ノルビ")


class SwayIdle(WaylandIdle, unittest.TestCase):
    SESSION = SwaySession
    SOURCE = "norvi: idle time from the Wayland compositor's idle notifications"
    TILES = True


if __name__ == "__main__":
    unittest.main()
