"""Ending norvi from its tray menu or by SIGTERM writes the placement back, also in the
middle of a show."""

import signal
import unittest

from norvi_case import SANITIZER_REPORT, NorviTestCase
from show_view import START, ShowWindows, memo_lines

QUIT = "アプリケーションの終了(&Q)"
ASK_QUIT = "ノルビ(Norvi.exe)を終了します。"
YES, NO = "はい", "いいえ"
BUILD_STARTED = "テクスチャ作成開始"
STARTED = "描画開始"
SHOW_TIMEOUT = 30.0

# Start values in forms the program does not write itself ("%d", "%f"), so that the
# file shows whether they were written back.
PLACEMENT = {"F1LEFT": 40, "F1TOP": 30, "F1H": 600, "F1W": 800,
             "F3LEFT": 50, "F3TOP": 60, "F3H": 250, "F3W": 300,
             "KAKUDO": "0", "DZ": "-3.5", "DY": "0.25",
             "ANIMATION": 1, "DESKTOP": 0, "STARTUP": 0}
WRITTEN_BACK = {"F1LEFT": "40", "F1TOP": "30", "F1H": "600", "F1W": "800",
                "KAKUDO": "0.000000", "DZ": "-3.500000", "DY": "0.250000",
                "ANIMATION": "1", "DESKTOP": "0", "STARTUP": "0"}
# The info panel's size constraints fix its outer size at F3MINW x F3MINH (280 x 240).
F3_WRITTEN_BACK = {"F3LEFT": "50", "F3TOP": "60", "F3H": "240", "F3W": "280"}
DISPLAY_SIZE = (PLACEMENT["F1W"], PLACEMENT["F1H"])


class QuitTest(NorviTestCase):
    def start_placed(self, f3dialog):
        norvi = self.start_in_tray(F3DIALOG=f3dialog, F3MINH=240, F3MINW=280, **PLACEMENT)
        self.wait_for_placement_capture(norvi)
        return norvi, self.folder.settings_lines()

    def choose_quit(self, norvi):
        menu = self.desktop.open_tray_menu(norvi)
        self.assertTrue(menu.item(QUIT).enabled, menu.items)
        self.desktop.choose(menu, QUIT)
        box = self.desktop.wait_for_message(norvi)
        self.assertEqual((box.caption, box.text), ("確認", ASK_QUIT))
        return box

    def assert_written_back(self, before, expected):
        """The keys in `expected` hold those values; every other line is as before."""
        after = self.folder.settings_lines()
        self.assertEqual(len(after), len(before), "lines were added or lost")
        for old, new in zip(before, after):
            key = new.partition("=")[0].strip().upper()
            if key in expected:
                self.assertEqual(new, f"{new.partition('=')[0]}={expected[key]}")
            else:
                self.assertEqual(new, old)
        for key, value in expected.items():
            self.assertEqual(self.folder.setting(key), value)

    def start_show_from_an_open_menu(self):
        """Opens the tray menu, starts a show from it and leaves the menu open. From then
        on its items are pressed through their actions: input through the X server would
        stop the show once its first two seconds are over, and the quit would then come
        after the show instead of during it. Returns once the program has handled the
        start."""
        norvi, before = self.start_placed(f3dialog=1)
        menu = self.desktop.open_tray_menu(norvi)
        # Asked now: during the show's build the program answers only between two photos.
        menu.item(QUIT).find_action()
        menu.press(START, wait=True)
        return norvi, before, menu

    def wait(self, predicate, what):
        return self.desktop._wait(predicate, what, SHOW_TIMEOUT)

    def quit_during_the_show(self, norvi, menu, before, check_lines):
        """Chooses quitting from the open menu; while the question is up, the display
        window is on screen and `check_lines` accepts the info panel's lines. Yes ends the
        program cleanly: exit status 0, the settings written back, the instance lock
        released (and no sanitizer report, checked as the test's programs are stopped)."""
        menu.press(QUIT)
        box = self.desktop.wait_for_message(norvi)
        self.assertEqual((box.caption, box.text), ("確認", ASK_QUIT))
        windows = ShowWindows(self.desktop, norvi, DISPLAY_SIZE)
        self.wait(windows.display, "the display window while the question is up")
        check_lines(self.wait(lambda: memo_lines(norvi.pid), "the info panel's lines"))

        box.press(YES)
        status = self.desktop.wait_for_exit(norvi)
        # A sanitizer report in the output fails the test when its programs are stopped,
        # also of one that has ended; here it explains a status other than 0.
        output = self.desktop.program_log(norvi)
        report = SANITIZER_REPORT.search(output)
        self.assertEqual(status, 0, f"ended with status {status}:\n"
                         f"{output[report.start():][:3000] if report else output[-3000:]}")
        self.assert_written_back(before, {**WRITTEN_BACK, **F3_WRITTEN_BACK})
        self.assertFalse(self.lock_is_held())

    def test_quit_asks_and_no_keeps_it_running(self):
        norvi, before = self.start_placed(f3dialog=1)
        self.desktop.answer(self.choose_quit(norvi), NO)
        self.assert_still_running(norvi)
        self.desktop.tray_icon(norvi)
        self.assertEqual(self.folder.settings_lines(), before)

        self.desktop.answer(self.choose_quit(norvi), YES)
        self.assertEqual(self.desktop.wait_for_exit(norvi), 0)
        self.assert_written_back(before, {**WRITTEN_BACK, **F3_WRITTEN_BACK})
        self.assertFalse(self.lock_is_held())

    def test_sigterm_writes_back_and_releases_the_lock(self):
        # With F3DIALOG other than 1 the info panel's keys are left alone.
        norvi, before = self.start_placed(f3dialog=2)
        norvi.send_signal(signal.SIGTERM)
        self.assertEqual(self.desktop.wait_for_exit(norvi), 0)
        self.assert_written_back(before, WRITTEN_BACK)
        self.assertFalse(self.lock_is_held())

        # The next start is not refused and reads the file it left.
        again = self.start_norvi()
        self.desktop.tray_icon(again)
        self.assertIsNone(self.desktop.active_message(again))
        self.assertTrue(self.lock_is_held())

    def test_quit_while_the_show_draws(self):
        norvi, before, menu = self.start_show_from_an_open_menu()
        self.wait(lambda: (lines := memo_lines(norvi.pid)) and lines[-1] == STARTED
                  and lines[0].startswith("fps = "), "the info panel to report drawing")
        items = menu.refreshed()
        self.assertTrue(items.item(QUIT).enabled, items.items)

        def drawing(lines):
            self.assertEqual(lines[-1], STARTED, f"the show stopped before the quit: {lines}")
        self.quit_during_the_show(norvi, menu, before, drawing)

    def test_quit_while_the_first_batch_is_built(self):
        # The program queues the show's start for its event loop, then answers the press.
        # The quit, pressed only after that answer, is queued behind the start: it is
        # handled where the show first looks at events, between two photos of the first
        # batch's build.
        norvi, before, menu = self.start_show_from_an_open_menu()

        def building(lines):
            self.assertIn(BUILD_STARTED, lines)
            self.assertNotIn(STARTED, lines, f"the first batch was built before the quit: "
                             f"{lines}")
        self.quit_during_the_show(norvi, menu, before, building)


if __name__ == "__main__":
    unittest.main()
