"""Scenarios of the end during a show: the desktop session ends (the session manager's
shutdown), the program gets SIGTERM (what a session that is torn down sends) while the
show draws or builds a batch, or the X server goes away with the session. The program
writes the settings back, the placement keys' tilt included, releases its lock and leaves
no window, no process and no temporary photo behind."""

import os
import re
import signal
import unittest

from scenario import LATE_SLACK, START, ScenarioCase
from session_manager import SessionManager
from solid_photos import write_photos

PHOTO_LINE = re.compile(r"^\d+枚目…$")
RESTART_NEVER = 3  # XSMP's SmRestartNever
PLACEMENT_KEYS = ("F1LEFT", "F1TOP", "F1W", "F1H", "F3LEFT", "F3TOP", "F3W", "F3H")


class EndScenarios(ScenarioCase):
    SETTINGS = {**ScenarioCase.SETTINGS, "TIME1": 600, "KAKUDO": "0", "KEYCHECK": 1,
                "F1LEFT": 8, "F1TOP": 24, "F3W": 280, "F3H": 240}

    def start_show(self, **settings):
        self.start_scenario(**settings)
        self.tray_icons = self.desktop.tray_icons(self.norvi)
        self.choose_from_tray(START)
        self.wait_for_show(LATE_SLACK + 5)

    def tilt_with_keys(self, *keys, kakudo):
        """Tilts the scene with the placement keys; returns once the program has taken
        the tilt `kakudo` that an exit would keep."""
        self.press_placement_keys(*keys, expected={"KAKUDO": f"{kakudo:f}"})
        self.assertTrue(self.showing())

    def assert_ended_cleanly(self):
        super().assert_ended_cleanly(self.norvi)
        for icon in self.tray_icons:
            self.assertIsNone(self.desktop.x.geometry(icon), "the tray icon stayed")

    def test_sigterm_while_drawing_keeps_the_tilt_the_keys_gave(self):
        self.start_show()
        self.tilt_with_keys("Left", "Left", "Left", kakudo=-3 * 0.1)

        self.norvi.send_signal(signal.SIGTERM)
        self.assert_ended_cleanly()
        settings = self.folder.settings()
        self.assertEqual(settings["KAKUDO"], f"{-3 * 0.1:f}")
        # Nobody moved the windows: each keeps its place for the next start, wherever
        # the program ended.
        self.assertEqual({key: settings[key] for key in PLACEMENT_KEYS},
                         {key: str(self.settings[key]) for key in PLACEMENT_KEYS})

    def test_end_of_the_session_during_a_show(self):
        manager = SessionManager(self.desktop.env)
        self.addCleanup(manager.close)
        self.user_env["SESSION_MANAGER"] = manager.address
        self.start_show()
        manager.wait_for("registered", 20)
        self.tilt_with_keys("Right", "Right", kakudo=2 * 0.1)

        manager.end_session()
        self.assertEqual(manager.wait_for("saved", 20), "saved 1")
        self.assert_ended_cleanly()
        self.assertEqual(self.folder.setting("KAKUDO"), f"{2 * 0.1:f}")
        # Not to be restarted by the session manager: the autostart entry (when the user
        # made one) starts it, and a second instance would only refuse to run.
        self.assertIn(f"property RestartStyleHint {RESTART_NEVER}", manager.events)

    def test_sigterm_while_a_batch_is_built(self):
        # Short periods (see test_scenarios_batches) bring the next batch's build soon;
        # large textures make it last long enough to be caught in it. The photos have the
        # texture's size, so they are converted at the start, not imported.
        self.folder.keep_photos(0)
        write_photos(self.folder.photo_folder, 12, 2048, 2048)
        self.start_show(LOOPMS=700, w="0.600000", v="0.100000", BMPWIDTH=2048,
                        BMPHEIGHT=2048)
        self.watch_panel()
        self.wait_for(lambda: (lambda seen: seen and PHOTO_LINE.match(seen[-1]))(self.lines()),
                      "the next batch's build", 30)
        self.norvi.send_signal(signal.SIGTERM)
        self.assert_ended_cleanly()
        # Written back in the program's own form: the placement as it was loaded.
        self.assertEqual(self.folder.setting("KAKUDO"), f"{0:f}")

    def test_display_gone_with_the_session_writes_back_all_the_same(self):
        # A session without a session manager (startx, a server that crashed) ends by
        # taking the X server away; Qt then ends the program on the spot.
        server, display = self.desktop._start_with_pipe(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", "800x600x24", "-nolisten", "tcp"],
            "Xvfb-of-a-session")
        self.user_env["DISPLAY"] = f":{display}"
        self.folder.set_settings(**self.TRAY_START, **self.SETTINGS)
        norvi = self.start_norvi()
        self.wait_for_placement_capture(norvi)

        os.killpg(server.pid, signal.SIGTERM)
        self.desktop.wait_for_exit(norvi)
        self.assertEqual(self.folder.setting("KAKUDO"), f"{0:f}")
        self.assertFalse(self.lock_is_held())


if __name__ == "__main__":
    unittest.main()
