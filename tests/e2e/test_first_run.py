"""The first start asks for the two shortcuts, once, and then shows the tray icon."""

import os
import signal
import unittest

from norvi_case import NorviTestCase

ASK_STARTUP = "スタートアップにノルビ(Norvi.exe)を登録しますか？"
ASK_DESKTOP = "デスクトップにノルビ(Norvi.exe)のショートカットを作成しますか？"
QUESTION_CAPTION = "ノルビ(Norvi.exe)"
CREATED = "ショートカットを作成しました。"
TRAY_NOTICE = "OKをクリックすると"

YES, NO = "はい", "いいえ"


class FirstRunTest(NorviTestCase):
    def answer_first_run(self, norvi, startup, desktop):
        """Answers both questions and the closing notice."""
        for question, answer in ((ASK_STARTUP, startup), (ASK_DESKTOP, desktop)):
            box = self.desktop.wait_for_message(norvi)
            self.assertEqual((box.caption, box.text), (QUESTION_CAPTION, question))
            self.desktop.answer(box, answer)
            if answer == YES:
                self.expect_message(norvi, CREATED)
        notice = self.desktop.wait_for_message(norvi)
        self.assertTrue(notice.text.startswith(TRAY_NOTICE), notice.text)
        # The tray icon comes only after the last notice.
        self.assertEqual(self.desktop.tray_icons(norvi), [])
        self.desktop.answer(notice, "OK")
        self.desktop.tray_icon(norvi)

    def assert_shortcut(self, path):
        self.assertTrue(os.path.isfile(path), f"no shortcut {path}")
        with open(path, encoding="utf-8") as file:
            entry = file.read()
        self.assertIn("[Desktop Entry]", entry)
        self.assertIn(self.folder.norvi, entry)

    def test_first_question_comes_after_first_is_cleared(self):
        self.folder.set_settings(FIRST=1)
        norvi = self.start_norvi()
        box = self.desktop.wait_for_message(norvi)
        self.assertEqual(box.text, ASK_STARTUP)
        # Ending the program now must not bring the questions back next time.
        self.assertEqual(self.folder.setting("FIRST"), "0")

    def test_answers_decide_which_shortcuts_are_made(self):
        cases = [
            # startup answer, desktop answer
            (YES, YES),
            (NO, YES),
            (YES, NO),
        ]
        for startup, desktop in cases:
            with self.subTest(startup=startup, desktop=desktop):
                self.stop_programs()
                self.new_user()
                self.folder.set_settings(FIRST=1, STARTUP=0, DESKTOP=0)
                norvi = self.start_norvi()
                self.answer_first_run(norvi, startup, desktop)

                wanted = {self.autostart_shortcut: startup == YES,
                          self.desktop_shortcut: desktop == YES}
                for path, made in wanted.items():
                    if made:
                        self.assert_shortcut(path)
                    else:
                        self.assertFalse(os.path.exists(path), path)

                # The answers reach Settei.ini with the exit write-back.
                self.wait_for_placement_capture(norvi)
                norvi.send_signal(signal.SIGTERM)
                self.desktop.wait_for_exit(norvi)
                settings = self.folder.settings()
                self.assertEqual(settings["STARTUP"], "1" if startup == YES else "0")
                self.assertEqual(settings["DESKTOP"], "1" if desktop == YES else "0")
                self.assertEqual(settings["FIRST"], "0")

    def test_shortcut_name_comes_from_the_settings(self):
        name = "MyNorvi.desktop"
        self.folder.set_settings(FIRST=1, SHORTCUT=name)
        norvi = self.start_norvi()
        self.answer_first_run(norvi, YES, YES)
        self.assert_shortcut(os.path.join(self.config_home, "autostart", name))
        self.assert_shortcut(os.path.join(self.home, "Desktop", name))
        self.assertFalse(os.path.exists(self.autostart_shortcut))

    def test_answering_no_twice_leaves_everything_as_loaded(self):
        self.folder.set_settings(FIRST=1, STARTUP=1, DESKTOP=0)
        norvi = self.start_norvi()
        self.answer_first_run(norvi, NO, NO)
        self.assertFalse(os.path.exists(self.autostart_shortcut))
        self.assertFalse(os.path.exists(self.desktop_shortcut))
        self.wait_for_placement_capture(norvi)
        norvi.send_signal(signal.SIGTERM)
        self.desktop.wait_for_exit(norvi)
        self.assertEqual((self.folder.setting("STARTUP"), self.folder.setting("DESKTOP")),
                         ("1", "0"))


if __name__ == "__main__":
    unittest.main()
