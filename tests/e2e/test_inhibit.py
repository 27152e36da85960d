"""Scenarios of films and presentations: while the desktop reports idleness inhibited (a
player that keeps the screen on only over D-Bus) or another program's active window is
full screen (a player that only suspends the X screen saver), no show comes by itself;
once the hold has ended, the show comes after the idle time."""

import contextlib
import os
import time
import unittest

from Xlib import X, Xatom, display
from Xlib.protocol import event

from inhibiting_service import GNOME, KDE, InhibitingService
from scenario import LATE_SLACK, LOOK_PAST, TICK, ScenarioCase, doing

HELD_INHIBITED = "norvi: show held off: the desktop reports idleness inhibited"
HELD_FULL_SCREEN = "norvi: show held off: another program's window is full screen"
RELEASED = "norvi: show no longer held off"
# How often the program looks at a hold in force again.
RECHECK = 5.0


class FullScreenWindow:
    """A window of this process (another X client than the program), full screen and
    active, as a film player shows one."""

    def __init__(self, name):
        self._display = display.Display(name)
        self._display.set_error_handler(lambda *args: None)
        screen = self._display.screen()
        self._root = screen.root
        self._window = self._root.create_window(
            0, 0, 640, 480, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
            background_pixel=screen.black_pixel)
        self.id = self._window.id
        self._window.set_wm_name("film")
        self._window.change_property(self._atom("_NET_WM_PID"), Xatom.CARDINAL, 32,
                                     [os.getpid()])
        # Asked for before the window is mapped, the window manager takes it on mapping.
        self._window.change_property(self._atom("_NET_WM_STATE"), Xatom.ATOM, 32,
                                     [self._atom("_NET_WM_STATE_FULLSCREEN")])
        self._window.map()
        self._display.sync()

    def _atom(self, name):
        return self._display.intern_atom(name)

    def activate(self):
        """Asks the window manager to make the window active, as a pager does."""
        message = event.ClientMessage(window=self._window,
                                      client_type=self._atom("_NET_ACTIVE_WINDOW"),
                                      data=(32, [2, X.CurrentTime, 0, 0, 0]))
        self._root.send_event(message, event_mask=X.SubstructureRedirectMask
                              | X.SubstructureNotifyMask)
        self._display.sync()

    def full_screen(self):
        state = self._window.get_full_property(self._atom("_NET_WM_STATE"), Xatom.ATOM)
        return state is not None and self._atom("_NET_WM_STATE_FULLSCREEN") in state.value

    def close(self):
        if self._display is not None:
            self._window.destroy()
            self._display.close()
            self._display = None


class InhibitScenarios(ScenarioCase):
    def hold_lines(self):
        """The program's log lines about holds so far, in order."""
        return [line for line in self.desktop.program_log(self.norvi).splitlines()
                if line.startswith("norvi: show ")]

    @contextlib.contextmanager
    def inhibiting(self, question):
        """The desktop's session bus has the service, holding; yields its release."""
        with InhibitingService(self.desktop.env, question) as service:
            service.hold()
            yield service.release
        # Asked with the flag that stands for a kept-on screen.
        self.assertTrue(service.asked)
        self.assertEqual(set(service.asked), {question.kind})

    @contextlib.contextmanager
    def full_screen_window(self):
        """Another program's window is full screen and active; yields its removal."""
        window = FullScreenWindow(self.desktop.env["DISPLAY"])
        try:
            def active():
                if self.desktop.x.active_window() == window.id and window.full_screen():
                    return True
                window.activate()
                return False
            self.wait_for(active, "the full-screen window to become active", 20)
            yield window.close
        finally:
            window.close()

    def test_kept_on_screen_holds_the_show_off_until_it_ends(self):
        cases = [
            ("GNOME's session manager", lambda: self.inhibiting(GNOME), HELD_INHIBITED),
            ("KDE's policy agent", lambda: self.inhibiting(KDE), HELD_INHIBITED),
            ("a full-screen window", self.full_screen_window, HELD_FULL_SCREEN),
        ]
        for what, hold, reason in cases:
            with self.subTest(hold=what):
                self.new_user()
                self.start_scenario(TIME1=2)
                with hold() as release:
                    touched = self.touch()
                    held = self.wait_for_moment(lambda: reason in self.hold_lines(),
                                                f"the program to say why ({what})",
                                                self.time1 + LATE_SLACK + 5)
                    self.assert_came_between(held, touched, self.time1, self.time1 + TICK,
                                             f"the hold by {what}")
                    # Past the next look at the hold, too.
                    self.assert_no_show_until(held.latest + RECHECK + LOOK_PAST,
                                              f"while {what} kept the screen on")
                    released = doing(release)
                    shown = self.wait_for_show(RECHECK + self.time1 + LATE_SLACK + 5)
                self.assert_came_between(shown, released, 0, RECHECK + self.time1,
                                         f"the start after {what} ended")
                # Once per hold, the reason first.
                self.assertEqual(self.hold_lines(), [reason, RELEASED])
                self.stop_programs()

    def test_show_that_runs_goes_on_when_the_screen_is_kept_on(self):
        self.start_scenario(TIME1=2)
        self.touch()
        self.wait_for_show(self.time1 + LATE_SLACK + 5)
        self.wait_for_drawing()
        with InhibitingService(self.desktop.env, GNOME) as service:
            service.hold()
            self.assert_showing_until(time.monotonic() + RECHECK + LOOK_PAST,
                                      "when a program began to keep the screen on")
        self.assertEqual(service.asked, [], "asked about a hold during a show")
        self.assertEqual(self.hold_lines(), [])


if __name__ == "__main__":
    unittest.main()
