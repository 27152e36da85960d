"""Scenarios of a session that asks for the program's data without ending: a checkpoint,
and a logout that another program cancels. The program writes its settings back and goes
on: the show keeps drawing and the single-instance lock stays, so no second instance
starts. Only the real end (the session manager's die, SIGTERM) ends it."""

import signal
import unittest

from scenario import LATE_SLACK, START, STOPPING, ScenarioCase
from session_manager import SessionManager

ALREADY_RUNNING = "ノルビ(Norvi.exe)はすでに起動しています。"


class SessionScenarios(ScenarioCase):
    SETTINGS = {**ScenarioCase.SETTINGS, "TIME1": 600, "KAKUDO": "0", "KEYCHECK": 1}

    def start_show_in_session(self):
        manager = SessionManager(self.desktop.env)
        self.addCleanup(manager.close)
        self.user_env["SESSION_MANAGER"] = manager.address
        self.start_scenario()
        self.choose_from_tray(START)
        self.wait_for_show(LATE_SLACK + 5)
        manager.wait_for("registered", 20)
        self.watch_panel()
        return manager

    def save_without_ending(self, manager, request):
        """Has the session manager ask for the data (`request`), waits for the answer, and
        checks that the program went on: show on screen, lock held, no stop begun."""
        before = len(manager.events)
        request()
        self.assertEqual(manager.wait_for("saved", 20, after=before), "saved 1")
        self.assertTrue(self.showing(), "the show stopped at the save request")
        self.assertTrue(self.lock_is_held(), "the instance lock was given up")
        self.assertNotIn(STOPPING, self.lines())

    def test_checkpoint_saves_the_settings_and_the_show_goes_on(self):
        manager = self.start_show_in_session()
        self.press_placement_keys("Right", "Right", expected={"KAKUDO": f"{0.2:f}"})

        self.save_without_ending(manager, manager.checkpoint)
        # Written back while the program runs on.
        self.assertEqual(self.folder.setting("KAKUDO"), f"{0.2:f}")
        second = self.start_norvi()
        self.expect_message(second, ALREADY_RUNNING)
        self.desktop.wait_for_exit(second)
        self.assertTrue(self.showing(), "the show stopped when a second instance was tried")

        # The real end after it still writes back what changed since, and ends.
        self.press_placement_keys("Left", expected={"KAKUDO": f"{0.1:f}"})
        manager.end_session()
        manager.wait_for("closed", 20)
        self.assert_ended_cleanly(self.norvi)
        self.assertEqual(self.folder.setting("KAKUDO"), f"{0.1:f}")

    def test_cancelled_logout_leaves_the_program_running(self):
        manager = self.start_show_in_session()

        self.save_without_ending(manager, manager.cancelled_logout)
        # The show still takes the placement keys; SIGTERM then ends it as always.
        self.press_placement_keys("Left", expected={"KAKUDO": f"{-0.1:f}"})
        self.assert_still_running(self.norvi)
        self.norvi.send_signal(signal.SIGTERM)
        self.assert_ended_cleanly(self.norvi)
        self.assertEqual(self.folder.setting("KAKUDO"), f"{-0.1:f}")


if __name__ == "__main__":
    unittest.main()
