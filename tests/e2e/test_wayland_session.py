"""The headless Wayland desktops themselves (wayland_session.py): each comes up with its
XWayland at the size asked for, lets this process in as an X and a Wayland client, reports
how idle the user is as its compositor sees it, makes input the compositor counts, and
leaves no process behind."""

import os
import unittest

from desktop import wait_until
from wayland_session import MutterSession, SwaySession, WaylandClient, live_group_members

# Not the sessions' default size, so that a size that is not passed on shows.
SIZE = (1024, 768)
# Short, so that the test waits little; far longer than one input takes.
IDLE_MS = 1000
# Generous: the compositors share a busy machine with the other tests.
DEADLINE = 30


class SessionChecks:
    """What every session must do; SESSION is the class under test."""

    SESSION = None

    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(cls.SESSION(*SIZE))

    def test_an_x_client_gets_the_whole_screen_of_xwayland(self):
        x = self.session.x_server()
        self.addCleanup(x.close)
        box = x.geometry(x.root)
        self.assertEqual((box.width, box.height), SIZE)

    def test_a_wayland_client_finds_the_seat(self):
        env = self.session.env
        client = WaylandClient(os.path.join(env["XDG_RUNTIME_DIR"], env["WAYLAND_DISPLAY"]))
        self.addCleanup(client.close)
        self.assertIn("wl_seat", client.globals)

    def test_closing_ends_every_process_and_removes_the_folders(self):
        session = self.SESSION(*SIZE)
        with session:
            groups = session.process_groups()
            root = session.root
            self.assertGreaterEqual(len(groups), 2, "the bus and the compositor")
            self.assertTrue(all(live_group_members(group) for group in groups))
        self.assertEqual([member for group in groups for member in live_group_members(group)],
                         [])
        self.assertFalse(os.path.exists(root))


class MutterSessionTest(SessionChecks, unittest.TestCase):
    SESSION = MutterSession

    def test_idle_time_grows_until_input_resets_it(self):
        for name, give_input in (("pointer motion", self.session.move_pointer),
                                 ("key press", self.session.press_key)):
            with self.subTest(name):
                start = self.session.idle_ms()

                def grown():
                    idle = self.session.idle_ms()
                    return idle if idle >= start + IDLE_MS else None
                before = wait_until(grown, "the idle time to grow", DEADLINE)
                give_input()
                wait_until(lambda: self.session.idle_ms() < before,
                           f"the idle time to fall after {name}", DEADLINE)


class SwaySessionTest(SessionChecks, unittest.TestCase):
    SESSION = SwaySession

    def test_idle_comes_after_the_timeout_and_input_resumes(self):
        for name, give_input in (
                ("virtual pointer", self.session.move_pointer),
                ("swaymsg cursor move",
                 lambda: self.session.swaymsg("seat", "-", "cursor", "move", "1", "1"))):
            with self.subTest(name):
                watch = self.session.watch_idle(IDLE_MS)
                wait_until(watch.events, "the seat to become idle", DEADLINE)
                self.assertEqual(watch.events(), ["idle"])
                give_input()
                wait_until(lambda: len(watch.events()) > 1,
                           f"the seat to resume after {name}", DEADLINE)
                self.assertEqual(watch.events(), ["idle", "resumed"])


if __name__ == "__main__":
    unittest.main()
