"""Scenarios of idleness: the show comes by itself after TIME1, not while the settings or
the version dialog is open, and after its running time TIME2 it stays away until the user
has come back and left again."""

import unittest

from dialogs import shown_dialog
from scenario import (ASK_QUIT, GRACE, LATE_SLACK, LOOK_PAST, QUIT, STARTED, TICK, TIME_UP,
                      ScenarioCase, doing)

# The log when a show has started: "OpenGLの初期化中", the batch build with one line per
# photo, then "描画開始". Nine messages: the first has scrolled out of the eight lines.
START_LOG = ["テクスチャ作成開始", *[f"{i}枚目…" for i in range(1, 7)], STARTED]


class IdleScenarios(ScenarioCase):
    def test_show_starts_after_the_idle_time_and_not_earlier(self):
        self.start_scenario(TIME1=4)
        touched = self.touch()
        shown = self.wait_for_show(self.time1 + LATE_SLACK + 5)
        self.assert_came_between(shown, touched, self.time1, self.time1 + TICK,
                                 "the start by idleness")
        self.wait_for_drawing()
        self.assertEqual(self.lines(), START_LOG)

    def test_open_dialog_holds_the_show_off_and_idleness_counts_from_its_close(self):
        # The settings dialog and the version dialog stand for program states of their
        # own, in which the monitor neither starts nor stops a show.
        cases = [
            (("設定(&S)",), "ノルビ(norvi.exe)", "ｷｬﾝｾﾙ"),
            (("ヘルプ(&H)", "バージョン情報(&V)"), "バージョン情報", "OK"),
        ]
        for path, title, close in cases:
            with self.subTest(dialog=title):
                self.new_user()
                self.start_scenario(TIME1=2)
                opened = self.choose_from_tray(*path)
                dialog = self.wait_for(lambda: shown_dialog(self.norvi.pid, title, close),
                                       f"the dialog {title}", 20)
                self.assert_no_show_until(opened.latest + self.time1 + LOOK_PAST,
                                          f"while the dialog {title} was open")
                self.assertFalse(dialog.gone())

                closed = doing(lambda: self.desktop.click(*dialog.button(close).center))
                self.wait_for(dialog.gone, f"the dialog {title} to close", 10)
                shown = self.wait_for_show(self.time1 + LATE_SLACK + 5)
                self.assert_came_between(shown, closed, self.time1, self.time1 + TICK,
                                         f"the start after the dialog {title} closed")
                self.stop_programs()

    def test_quit_question_left_open_lets_the_show_come_and_still_quits(self):
        # The question is not a program state of its own: a person who walks away from it
        # gets the show after the idle time, as anywhere else, and finds the question again
        # when the show has gone.
        self.start_scenario(TIME1=2)
        asked = self.choose_from_tray(QUIT)
        box = self.desktop.wait_for_message(self.norvi)
        self.assertEqual(box.text, ASK_QUIT)
        shown = self.wait_for_show(self.time1 + LATE_SLACK + 5)
        self.assert_came_between(shown, asked, self.time1, self.time1 + TICK,
                                 "the start with the question open")

        # Past the show's first two seconds, the mouse ends it.
        self.stop_by_the_mouse(GRACE + TICK + LATE_SLACK)
        box = self.desktop.wait_for_message(self.norvi)
        self.assertEqual(box.text, ASK_QUIT)
        self.desktop.answer(box, "はい")
        self.assertEqual(self.desktop.wait_for_exit(self.norvi), 0)
        self.assertFalse(self.lock_is_held())

    def test_running_time_ends_the_show_until_input_and_idleness_again(self):
        self.start_scenario(TIME1=2, TIME2=4)
        touched = self.touch()
        shown = self.wait_for_show(self.time1 + LATE_SLACK + 5)
        self.assert_came_between(shown, touched, self.time1, self.time1 + TICK,
                                 "the first start")

        stopped = self.wait_for_stop(self.time2 + LATE_SLACK + 5)
        self.assert_came_between(stopped, shown, self.time2, self.time2 + TICK,
                                 "the end of the running time")
        self.assert_stopped_for(TIME_UP)
        # Nobody came back: however long that lasts, no new show.
        self.assert_no_show_until(stopped.latest + self.time1 + LOOK_PAST,
                                  "again without input after the running time ended")

        touched = self.touch()
        shown = self.wait_for_show(self.time1 + LATE_SLACK + 5)
        self.assert_came_between(shown, touched, self.time1, self.time1 + TICK,
                                 "the start after input and idleness")


if __name__ == "__main__":
    unittest.main()
