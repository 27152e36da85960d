"""Scenarios of screen savers: a running program whose name ends in ".scr", or the X
server's own saver, keeps the show from starting and stops a running one."""

import time
import unittest

from scenario import (GRACE, LATE_SLACK, LOOK_PAST, SAVER_SEEN, START, STOP_TAIL, TICK,
                      Moment, ScenarioCase, doing)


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
                        self.assert_no_show_until(touched.latest + self.time1 + LOOK_PAST,
                                                  f"while {name} ran")
                    else:
                        shown = self.wait_for_show(self.time1 + LATE_SLACK + 5)
                        self.assert_came_between(shown, touched, self.time1,
                                                 self.time1 + TICK,
                                                 f"the start while {name} ran")
                    leaving = time.monotonic()
                if is_saver:
                    ended = Moment(leaving, time.monotonic())
                    # Idle long enough already: the show comes as soon as the saver ends.
                    shown = self.wait_for_show(TICK + LATE_SLACK + 5)
                    self.assert_came_between(shown, ended, 0, TICK,
                                             f"the start once {name} had ended")
                self.stop_by_the_mouse(GRACE + TICK + LATE_SLACK)

    def test_saver_program_stops_a_show_started_while_it_runs(self):
        # No start by idleness during this test. Unlike input, the saver is not ignored
        # during the show's first seconds; the monitor's unit tests check that timing.
        self.start_scenario(TIME1=120)
        # A first show makes the info panel readable at once during the second.
        self.choose_from_tray(START)
        self.wait_for_drawing()
        self.stop_by_the_mouse(GRACE + TICK + LATE_SLACK)

        with self.running_program_named("ss.scr"):
            clicked = self.choose_from_tray(START)
            # The show may be gone again before a look finds it on the screen.
            seen = self.wait_for_moment(lambda: SAVER_SEEN in self.lines(),
                                        "the show to see the saver", LATE_SLACK + 5)
            self.wait_for_stop(LATE_SLACK + 5)
        # Stopped for the saver, at once: no input came after the click, and without the
        # saver nothing would end this show for two minutes.
        self.assert_came_between(seen, clicked, 0, GRACE, "the stop for the saver")
        # The stop's own lines follow the reason (a stop during the first batch's build
        # may leave the build's last line after them).
        def reported():
            lines = self.lines()
            if SAVER_SEEN not in lines:
                return False
            return lines[lines.index(SAVER_SEEN):][:len(STOP_TAIL) + 1] == [SAVER_SEEN,
                                                                            *STOP_TAIL]
        self.wait_for(reported, "the info panel to report the stop for the saver", 10)

    def test_x_servers_own_saver_stops_the_show_and_holds_off_the_next(self):
        self.start_scenario(TIME1=2)
        touched = self.touch()
        shown = self.wait_for_show(self.time1 + LATE_SLACK + 5)
        self.assert_came_between(shown, touched, self.time1, self.time1 + TICK,
                                 "the first start")
        self.wait_for_drawing()

        activated = doing(lambda: self.desktop.tool(["xset", "s", "activate"]))
        try:
            stopped = self.wait_for_stop(TICK + LATE_SLACK + 5)
            self.assert_came_between(stopped, activated, 0, TICK, "the stop for the X saver")
            self.assert_stopped_for(SAVER_SEEN)
            self.assert_no_show_until(time.monotonic() + self.time1 + LOOK_PAST,
                                      "while the X server's saver was on")
        finally:
            # The reset ends the saver and counts as input.
            reset = doing(lambda: self.desktop.tool(["xset", "s", "reset"]))
        shown = self.wait_for_show(self.time1 + LATE_SLACK + 5)
        self.assert_came_between(shown, reset, self.time1, self.time1 + TICK,
                                 "the start after the X saver ended")


if __name__ == "__main__":
    unittest.main()
