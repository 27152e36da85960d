"""Scenarios of input during a show: the first two seconds ignore it, later it ends the
show, and the next show waits for the idle time after the last input; with Shift held it
ends nothing, and the show takes the placement keys."""

import time
import unittest

from scenario import (ASK_QUIT, GRACE, INPUT_SEEN, LATE_SLACK, QUIT, START, TICK,
                      ScenarioCase)

# Past the show's first seconds, a tick sees the input and stops the show.
STOP_WITHIN = TICK + LATE_SLACK


class InputScenarios(ScenarioCase):
    def test_input_ends_the_show_after_its_grace_and_the_next_waits_the_idle_time(self):
        self.start_scenario(TIME1=3)
        clicked = self.choose_from_tray(START)
        # Moves that are recent (two ticks) only while the show is younger than two
        # seconds: the show began after the click.
        self.keep_touching_until(clicked.earliest + GRACE - 2 * TICK - 0.5)
        shown = self.wait_for_show(LATE_SLACK + 5)
        self.assert_showing_until(shown.latest + GRACE + 3 * TICK,
                                  "for input in its first two seconds")
        self.wait_for_drawing()
        self.assertNotIn(INPUT_SEEN, self.lines())

        self.stop_by_the_mouse(STOP_WITHIN)
        self.assert_stopped_for(INPUT_SEEN)
        # The person goes on working for a while, then leaves.
        last = self.keep_touching_until(time.monotonic() + 1.5)
        shown = self.wait_for_show(self.time1 + LATE_SLACK + 5)
        self.assert_came_between(shown, last, self.time1, self.time1 + TICK,
                                 "the start after the last input")

    def test_shift_held_keeps_the_show_through_input_and_gives_it_the_keys(self):
        self.start_scenario(TIME1=600, KEYCHECK=1, KAKUDO="0", DZ="-2.3", DY="0")
        self.choose_from_tray(START)
        shown = self.wait_for_show(LATE_SLACK + 5)
        # Past the show's first seconds, in which input would not end it anyway.
        time.sleep(max(0.0, shown.latest + GRACE + TICK - time.monotonic()))

        with self.shift_held():
            self.wait_for_keyboard()
            moving_until = time.monotonic() + 4 * TICK
            while time.monotonic() < moving_until:
                self.touch()
                self.assertTrue(self.showing(), "the mouse stopped the show with Shift held")
            self.give_placement_keys(self.norvi, ["Left"] * 3, {"KAKUDO": f"{-3 * 0.1:f}"})
            self.assert_showing_until(time.monotonic() + 2 * TICK,
                                      "for the placement keys")
        released = time.monotonic()

        # Letting go of Shift is input too, but it does not end the show by itself.
        self.assert_showing_until(released + 4 * TICK, "when Shift was let go")
        self.stop_by_the_mouse(STOP_WITHIN)
        self.assert_stopped_for(INPUT_SEEN)

        # The tilt the keys gave is kept.
        self.choose_from_tray(QUIT)
        box = self.desktop.wait_for_message(self.norvi)
        self.assertEqual(box.text, ASK_QUIT)
        self.desktop.answer(box, "はい")
        self.assertEqual(self.desktop.wait_for_exit(self.norvi), 0)
        self.assertEqual(self.folder.setting("KAKUDO"), f"{-3 * 0.1:f}")


if __name__ == "__main__":
    unittest.main()
