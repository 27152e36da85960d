"""Ending norvi from its tray menu or by SIGTERM writes the placement back."""

import signal
import unittest

from norvi_case import NorviTestCase

QUIT = "アプリケーションの終了(&Q)"
ASK_QUIT = "ノルビ(Norvi.exe)を終了します。"
YES, NO = "はい", "いいえ"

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


class QuitTest(NorviTestCase):
    def start_placed(self, f3dialog):
        norvi = self.start_in_tray(F3DIALOG=f3dialog, F3MINH=240, F3MINW=280, **PLACEMENT)
        self.wait_for_placement_capture()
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


if __name__ == "__main__":
    unittest.main()
