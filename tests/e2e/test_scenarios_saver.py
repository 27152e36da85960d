"""Scenarios of screen savers: a running program whose name ends in ".scr", or the X
server's own saver, keeps the show from starting and stops a running one."""

import time
import unittest

from scenario import GRACE, LATE_SLACK, SAVER_SEEN, START, TICK, ScenarioCase


class SaverScenarios(ScenarioCase):
    def test_program_names_that_count_as_a_screen_saver(self):
        self.start_scenario(TIME1=2)
        # The extension from the last dot, exactly ".scr" in small letters.
        cases = [("ss.scr", True), ("SS.SCR", False), ("ss.scr.old", False)]
        for name, is_saver in cases:
            with self.subTest(program=name):
                with self.running_program_named(name):
                    touched = self.touch()
                    if is_saver:
                        self.assert_no_show_until(touched + self.time1 + LATE_SLACK,
                                                  f"while {name} ran")
                    else:
                        shown = self.wait_for_show(self.time1 + LATE_SLACK + 5)
                        self.assert_came_between(shown, touched, self.time1, self.time1,
                                                 f"the start while {name} ran")
                if is_saver:
                    # Idle long enough already: the show comes as soon as the saver ends.
                    ended = time.monotonic()
                    shown = self.wait_for_show(TICK + LATE_SLACK + 5)
                    self.assert_came_between(shown, ended, 0, TICK,
                                             f"the start once {name} had ended")
                self.stop_by_the_mouse(GRACE + TICK + LATE_SLACK)

    def test_saver_program_stops_a_show_even_in_its_first_seconds(self):
        # No start by idleness during this test.
        self.start_scenario(TIME1=120)
        # A first show makes the info panel readable at once during the second.
        self.choose_from_tray(START)
        self.wait_for_drawing()
        self.stop_by_the_mouse(GRACE + TICK + LATE_SLACK)

        with self.running_program_named("ss.scr"):
            clicked = self.choose_from_tray(START)
            self.wait_for(lambda: SAVER_SEEN in self.lines(), "the show to see the saver", 15)
            seen = time.monotonic()
            self.wait_for_stop(5)
        # Input is not looked at during the first two seconds; a saver is.
        self.assertLess(seen - clicked, GRACE, "the saver stopped the show only after "
                        "its first two seconds")

    def test_x_servers_own_saver_stops_the_show_and_holds_off_the_next(self):
        self.start_scenario(TIME1=2)
        touched = self.touch()
        shown = self.wait_for_show(self.time1 + LATE_SLACK + 5)
        self.assert_came_between(shown, touched, self.time1, self.time1, "the first start")
        self.wait_for_drawing()

        self.desktop.tool(["xset", "s", "activate"])
        try:
            activated = time.monotonic()
            stopped = self.wait_for_stop(TICK + LATE_SLACK + 5)
            self.assert_came_between(stopped, activated, 0, TICK, "the stop for the X saver")
            self.assert_stopped_for(SAVER_SEEN)
            self.assert_no_show_until(time.monotonic() + self.time1 + LATE_SLACK,
                                      "while the X server's saver was on")
        finally:
            # The reset ends the saver and counts as input.
            self.desktop.tool(["xset", "s", "reset"])
        reset = time.monotonic()
        shown = self.wait_for_show(self.time1 + LATE_SLACK + 5)
        self.assert_came_between(shown, reset, self.time1, self.time1,
                                 "the start after the X saver ended")


if __name__ == "__main__":
    unittest.main()
